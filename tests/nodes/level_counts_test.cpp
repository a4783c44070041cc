// Counts of level codes 1 .. 4 in each configuration of a run of positions:
// configurations of every length around the vector width (empty ones among
// them, and positions of no configuration before the first), codes outside
// 1 .. 4 and above the levels counted, and the last configuration ending the
// codes, against counting one code at a time.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "nodes/level_counts.hpp"

namespace tarnwick {
namespace {

TEST(LevelCounts, EachConfigurationCountsAsOneByOne) {
    std::mt19937_64 random(3);
    // Configuration lengths drawn up to `longest`, with positions before.
    for (const unsigned longest : {0u, 1u, 5u, 33u, 70u, 300u})
        for (const uint64_t slots : {1u, 2u, 3u, 9u, 27u})
            for (int draw = 0; draw < 6; ++draw) {
                std::vector<uint32_t> offsets(slots + 2, 0);
                offsets[1] = static_cast<uint32_t>(random() % 40);
                for (uint64_t b = 1; b <= slots; ++b)
                    offsets[b + 1] = offsets[b] + static_cast<uint32_t>(random() % (longest + 1));
                std::vector<uint8_t> level(offsets[slots + 1]);   // exactly as long: nothing read past it
                for (uint8_t& l : level) l = static_cast<uint8_t>(random() % 7);
                // Levels above `most` are not counted.
                for (const unsigned most : {4u, 3u, 2u, 1u, 0u, 9u}) {
                    std::vector<uint32_t> counts((slots + 1) * 4, 99), expected = counts;
                    for (uint64_t b = 1; b <= slots; ++b)
                        for (size_t l = 1; l <= 4; ++l) {
                            uint32_t c = 0;
                            for (uint32_t p = offsets[b]; p < offsets[b + 1]; ++p) c += level[p] == l && l <= most;
                            expected[b * 4 + l - 1] = c;
                        }
                    countLevelsByConfiguration(level.data(), offsets.data(), slots, counts.data(), most);
                    ASSERT_EQ(counts, expected)
                        << "longest " << longest << " slots " << slots << " draw " << draw << " most " << most;
                }
            }
}

TEST(LevelCounts, LongConfigurationsOfOneLevel) {
    // Byte lanes count up to 255: 20,000 positions at level 2, then 9,000 at
    // levels 4, 0 and 1 by turns.
    std::vector<uint8_t> level(29000, 2);
    for (size_t p = 20000; p < level.size(); ++p) level[p] = "\4\0\1"[p % 3];
    const std::vector<uint32_t> offsets = {0, 0, 20000, 29000};
    std::vector<uint32_t> counts(12, 99);
    countLevelsByConfiguration(level.data(), offsets.data(), 2, counts.data());
    const std::vector<uint32_t> expected = {99, 99, 99, 99, 0, 20000, 0, 0, 3000, 0, 0, 3000};
    EXPECT_EQ(counts, expected);
}

}  // namespace
}  // namespace tarnwick
