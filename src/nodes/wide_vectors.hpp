#pragma once
// Whether the processor runs the kernels compiled for 256-bit vector units
// (AVX2), or for its population count instruction, each asked once. Such
// kernels are compiled twice, for those instructions and for the base
// instruction set, with the same operations in the same order: the answer
// changes their speed, never a number.

namespace tarnwick {

#if defined(__x86_64__) || defined(__i386__)
inline bool hasWideVectors() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
inline bool hasPopulationCount() {
    static const bool has = __builtin_cpu_supports("popcnt");
    return has;
}
#endif

}  // namespace tarnwick
