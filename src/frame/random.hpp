#pragma once
// The program's one random generator: a 32-bit linear congruential state,
// state = state * 214013 + 2531011, each draw giving (state >> 16) & 32767.

#include <cstdint>

namespace tarnwick {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);
int nextRandom();                      // 0 .. 32767
inline double nextUniform() { return nextRandom() / static_cast<double>(kRandomMax); }

}  // namespace tarnwick
