#pragma once
// The program's one random generator: a 32-bit linear congruential state,
// state = state * 214013 + 2531011, each draw giving (state >> 16) & 32767.

#include <cstddef>
#include <cstdint>

namespace tarnwick {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);
int nextRandom();                      // 0 .. 32767
// A draw of 0 .. range - 1 (range > 0). One draw of the generator covers
// ranges up to 32768; a wider range takes two draws combined, so that every
// value of it can be drawn.
unsigned randomBelow(size_t range);
inline double nextUniform() { return nextRandom() / static_cast<double>(kRandomMax); }

}  // namespace tarnwick
