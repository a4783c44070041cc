#include "frame/random.hpp"

namespace tarnwick {

namespace {
uint32_t randomState = 1;
}

void seedRandom(uint32_t seed) { randomState = seed; }

int nextRandom() {
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 32767u);
}

unsigned randomBelow(size_t range) {
    if (range <= static_cast<size_t>(kRandomMax) + 1) return static_cast<unsigned>(nextRandom()) % static_cast<unsigned>(range);
    const size_t wide = static_cast<size_t>(nextRandom()) * 32768u + static_cast<size_t>(nextRandom());
    return static_cast<unsigned>(wide % range);
}

}  // namespace tarnwick
