#pragma once
// How many of n level codes (one byte each) are 1, 2, 3 and 4: sixteen
// bytes at a time, each byte lane counting up to 255 before the lanes are
// added up; other codes are not counted. And the same in each of a run of
// configurations at once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarnwick {

// counts[l] for l = 1 .. 4 (counts[0] is left at 0).
inline void countLevelCodes(const uint8_t* level, size_t n, uint32_t (&counts)[5]) {
    using Bytes = uint8_t __attribute__((vector_size(16)));
    constexpr size_t kBlock = 16 * 255;
    std::fill(counts, counts + 5, 0u);
    size_t p = 0;
    while (p + 16 <= n) {
        const size_t end = std::min(n - (n - p) % 16, p + kBlock);
        Bytes lanes[4] = {};
        for (; p < end; p += 16) {
            Bytes v;
            std::memcpy(&v, level + p, sizeof v);
            for (int l = 0; l < 4; ++l) lanes[l] -= (Bytes)(v == static_cast<uint8_t>(l + 1));
        }
        for (int l = 0; l < 4; ++l)
            for (int lane = 0; lane < 16; ++lane) counts[l + 1] += lanes[l][lane];
    }
    for (; p < n; ++p)
        if (level[p] >= 1 && level[p] <= 4) ++counts[level[p]];
}

// counts[4 b + l - 1] for configuration b = 1 .. slots and level l = 1 .. 4,
// configuration b at positions offsets[b] .. offsets[b + 1] of `level`
// (the other counts are left as they are); levels above `most` are not
// counted (their counts are 0), which spares a variable of 3 levels a
// quarter of the work. On processors with 256-bit vector units, 32
// positions at a time as a mask a level, running counts read off at each
// end of a configuration; else countLevelCodes on each.
void countLevelsByConfiguration(const uint8_t* level, const uint32_t* offsets, uint64_t slots, uint32_t* counts,
                                unsigned most = 4);

}  // namespace tarnwick
