// The kept node scores: set in any order, read and summed in id order.

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace tarnwick
