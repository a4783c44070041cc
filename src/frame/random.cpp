/*
 * Steps a generator state that belongs to the calling thread.
 */
#include "frame/random.hpp"

namespace tarnwick {

namespace {
thread_local uint32_t state = 1;
}

void seedRandom(uint32_t seed) { state = seed; }

int nextRandom() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 32767u);
}

unsigned randomBelow(size_t range) {
    if (range <= static_cast<size_t>(kRandomMax) + 1) return static_cast<unsigned>(nextRandom()) % static_cast<unsigned>(range);
    // The two draws stand in separate statements so that their order is fixed: the first is the
    // high part, on every compiler.
    const size_t high = static_cast<size_t>(nextRandom());
    const size_t low = static_cast<size_t>(nextRandom());
    return static_cast<unsigned>((high * 32768u + low) % range);
}

uint32_t randomState() { return state; }

}  // namespace tarnwick
