#pragma once
// The run's random generator written out again, independently of the code
// under test: state = state * 214013 + 2531011 (mod 2^32), draw =
// (state >> 16) & 32767. Tests use it to know the draws a seed gives and to
// pick seeds that give a wanted draw.

#include <cstdint>

namespace tarnwick::testing {

struct GeneratorReplica {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 32767u);
    }
};

// A seed whose first draw is g (0 .. 32767): the state after one step is g << 16.
inline uint32_t seedForFirstDraw(int g) {
    const uint32_t a = 214013u;
    uint32_t inverse = a;   // Newton's iteration for the inverse of an odd number mod 2^32
    for (int i = 0; i < 5; ++i) inverse *= 2u - a * inverse;
    return ((static_cast<uint32_t>(g) << 16) - 2531011u) * inverse;
}

}  // namespace tarnwick::testing
