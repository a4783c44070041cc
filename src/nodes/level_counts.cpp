// Level counts by configuration (see level_counts.hpp).

#include "nodes/level_counts.hpp"

#include <algorithm>

#include "nodes/wide_vectors.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#define TARNWICK_WIDE_COUNTS 1
#endif

namespace tarnwick {

namespace {

void plainCounts(const uint8_t* level, const uint32_t* offsets, uint64_t slots, uint32_t* counts, unsigned most) {
    for (uint64_t b = 1; b <= slots; ++b) {
        uint32_t byLevel[5];
        countLevelCodes(level + offsets[b], offsets[b + 1] - offsets[b], byLevel);
        std::fill(byLevel + 1 + most, byLevel + 5, 0u);
        std::copy(byLevel + 1, byLevel + 5, counts + b * 4);
    }
}

#ifdef TARNWICK_WIDE_COUNTS
template <int L>
[[gnu::target("avx2"), gnu::always_inline]] inline void countInto(__m256i (&lanes)[4], const __m256i (&levelIs)[4], __m256i v) {
    for (int l = 0; l < L; ++l) lanes[l] = _mm256_sub_epi8(lanes[l], _mm256_cmpeq_epi8(v, levelIs[l]));
}

// Each configuration's positions 32 at a time, a byte lane a position
// counting up to 255 of each level (by subtracting the all-ones of a
// match); its last positions masked (0 is no level) rather than counted
// one at a time, read where they lie unless that would pass the end of the
// codes; the lanes added up by sums of absolute differences from 0.
// Levels 1 .. L only (the others' counts are 0).
template <int L>
[[gnu::target("avx2")]] void wideCounts(const uint8_t* level, const uint32_t* offsets, uint64_t slots, uint32_t* counts) {
    alignas(32) static constexpr uint8_t kFirst[64] = {
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const size_t end = offsets[slots + 1];
    __m256i levelIs[4];
    for (int l = 0; l < 4; ++l) levelIs[l] = _mm256_set1_epi8(static_cast<char>(l + 1));
    for (uint64_t b = 1; b <= slots; ++b) {
        size_t p = offsets[b];
        const size_t to = offsets[b + 1];
        uint64_t total[4] = {};
        while (p < to) {
            const size_t stop = std::min(to, p + 32 * 255);
            __m256i lanes[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()};
            for (; p + 32 <= stop; p += 32) countInto<L>(lanes, levelIs, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + p)));
            if (p < stop) {
                __m256i v;
                if (p + 32 <= end) {
                    v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level + p));
                } else {
                    alignas(32) uint8_t last[32] = {};
                    std::copy(level + p, level + end, last);
                    v = _mm256_load_si256(reinterpret_cast<const __m256i*>(last));
                }
                countInto<L>(lanes, levelIs, _mm256_and_si256(v, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kFirst + 32 - (stop - p)))));
                p = stop;
            }
            for (int l = 0; l < L; ++l) {
                const __m256i sums = _mm256_sad_epu8(lanes[l], _mm256_setzero_si256());
                const __m128i two = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
                total[l] += static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_add_epi64(two, _mm_unpackhi_epi64(two, two))));
            }
        }
        for (int l = 0; l < 4; ++l) counts[b * 4 + static_cast<size_t>(l)] = static_cast<uint32_t>(total[l]);
    }
}
#endif

}  // namespace

void countLevelsByConfiguration(const uint8_t* level, const uint32_t* offsets, uint64_t slots, uint32_t* counts,
                                unsigned most) {
    most = std::min(most, 4u);
#ifdef TARNWICK_WIDE_COUNTS
    if (hasWideVectors()) {
        switch (most) {
        case 0: return wideCounts<0>(level, offsets, slots, counts);
        case 1: return wideCounts<1>(level, offsets, slots, counts);
        case 2: return wideCounts<2>(level, offsets, slots, counts);
        case 3: return wideCounts<3>(level, offsets, slots, counts);
        default: return wideCounts<4>(level, offsets, slots, counts);
        }
    }
#endif
    plainCounts(level, offsets, slots, counts, most);
}

}  // namespace tarnwick
