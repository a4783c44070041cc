// The kept node scores: set in any order, read and summed in id order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "models/bnlearn/node_scores.hpp"

namespace tarnwick {
namespace {

TEST(NodeScores, SetInAnyOrderReadInIdOrderAndOverwrittenInPlace) {
    const double inf = std::numeric_limits<double>::infinity();
    NodeScores scores;
    EXPECT_EQ(scores.find(1), scores.end());
    // In order, then before the first, between two, and over kept ones.
    for (auto [id, score] : std::vector<std::pair<unsigned, double>>{
             {3, -1.5}, {7, -2.0}, {9, -inf}, {1, -0.25}, {5, -4.0}, {7, -3.0}, {1, -0.5}})
        scores.set(id, score);
    const std::vector<std::pair<unsigned, double>> expected = {{1, -0.5}, {3, -1.5}, {5, -4.0}, {7, -3.0}, {9, -inf}};
    const std::vector<std::pair<unsigned, double>> held(scores.begin(), scores.end());
    EXPECT_EQ(held, expected);
    EXPECT_EQ(scores.size(), 5u);
    for (const auto& [id, score] : expected) {
        ASSERT_NE(scores.find(id), scores.end()) << id;
        EXPECT_EQ(scores.find(id)->second, score) << id;
    }
    for (unsigned absent : {0u, 2u, 8u, 10u}) EXPECT_EQ(scores.find(absent), scores.end()) << absent;
    scores.clear();
    EXPECT_TRUE(scores.empty());
    EXPECT_EQ(scores.find(3), scores.end());
}

// The sum after each change, kept partly from the sums before it, is the
// pass in id order to the bit: scores whose sum depends on the order
// (1e16 and 1 round away), changed first, last, in between and added
// before the others.
TEST(NodeScores, EachSumIsThePassInIdOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    NodeScores scores;
    EXPECT_EQ(scores.sum(), 0.0);
    auto pass = [&] {
        double sum = 0;
        for (const auto& [id, score] : scores) sum += score;
        return sum;
    };
    for (auto [id, score] : std::vector<std::pair<unsigned, double>>{
             {2, 1e16}, {4, 1.0}, {6, 1.0}, {8, -1e16}, {10, 1.0}, {8, -3.0}, {2, -1e16}, {10, 0.5}, {1, 1.0},
             {5, 1e16}, {12, -inf}, {12, 2.0}, {3, 0.25}, {4, -1.0}}) {
        scores.set(id, score);
        const double expected = pass(), sum = scores.sum();
        EXPECT_EQ(std::memcmp(&expected, &sum, sizeof sum), 0) << id << " " << score << ": " << sum << " " << expected;
        if (id % 2) {
            EXPECT_EQ(scores.sum(), expected);   // asked again without a change
        }
    }
    scores.clear();
    EXPECT_EQ(scores.sum(), 0.0);
    scores.set(7, -2.5);
    EXPECT_EQ(scores.sum(), -2.5);
}

}  // namespace
}  // namespace tarnwick
