#pragma once
// The program's random generator: a 32-bit linear congruential state,
// state = state * 214013 + 2531011, each draw giving (state >> 16) & 32767.
//
// Each thread has a state of its own (1 until seeded), so work on a worker
// thread seeds the generator itself and draws without disturbing any other
// thread; the main thread's state is the run's generator.

#include <cstddef>
#include <cstdint>

namespace tarnwick {

constexpr int kRandomMax = 32767;

void seedRandom(uint32_t seed);
int nextRandom();                      // 0 .. 32767
inline double nextUniform() { return nextRandom() / static_cast<double>(kRandomMax); }

// A draw of 0 .. range - 1 (range > 0): one draw mod range when range is at
// most 32768; for wider ranges two draws combined, first * 32768 + second, mod
// range, so that every value can be drawn.
unsigned randomBelow(size_t range);

// The current state, to hand over to another thread (seedRandom(state)
// continues exactly where this one stands).
uint32_t randomState();

}  // namespace tarnwick
