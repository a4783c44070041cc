// The flat table of scores by node and parent set: keys of every length,
// keys that are the start of other keys, growth past many slots, and what
// emptying, swapping and merging leave.

#include <gtest/gtest.h>

#include <vector>

#include "models/bnlearn/parent_set_scores.hpp"

namespace tarnwick {
namespace {

using Entry = ParentSetScores::Entry;

// A distinct key for each k: node k alone below 50, else node k % 50 with
// the parents k + 1 .. k + 1 + k % 4.
std::vector<unsigned> keyOf(unsigned k) {
    std::vector<unsigned> key{k % 50};
    if (k >= 50)
        for (unsigned p = 1; p <= 1 + k % 4; ++p) key.push_back(k + p);
    return key;
}

TEST(ParentSetScores, FindsEveryKeyItHoldsAndNoOther) {
    ParentSetScores table;
    constexpr unsigned kKeys = 5000;   // the slots double many times over
    for (unsigned k = 0; k < kKeys; ++k) table.insert(keyOf(k), Entry{double(k), k % 7 == 0});
    ASSERT_EQ(table.size(), kKeys);
    for (unsigned k = 0; k < kKeys; ++k) {
        const Entry* entry = table.find(keyOf(k));
        ASSERT_NE(entry, nullptr) << k;
        EXPECT_EQ(entry->score, double(k));
        EXPECT_EQ(entry->zeroVariance, k % 7 == 0);
    }
    // A held key's start, a held key made longer, a node never added.
    EXPECT_EQ(table.find(std::vector<unsigned>{0, 51, 52}), nullptr);   // key 50 is {0, 51, 52, 53}
    EXPECT_EQ(table.find(std::vector<unsigned>{3, 4}), nullptr);        // key 3 is {3}
    EXPECT_EQ(table.find(std::vector<unsigned>{99}), nullptr);
    EXPECT_EQ(ParentSetScores().find(keyOf(1)), nullptr);
}

TEST(ParentSetScores, AHeldKeyKeepsItsEntry) {
    ParentSetScores table;
    table.insert(keyOf(5), Entry{1.5, false});
    table.insert(keyOf(5), Entry{-2.0, true});
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(table.find(keyOf(5))->score, 1.5);
}

TEST(ParentSetScores, ClearSwapAndMerge) {
    ParentSetScores a, b;
    for (unsigned k = 0; k < 300; ++k) a.insert(keyOf(k), Entry{double(k), false});
    for (unsigned k = 200; k < 400; ++k) b.insert(keyOf(k), Entry{-double(k), false});
    // Merging adds the keys a lacks (300 .. 399) and keeps a's own entries.
    a.merge(b);
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(a.size(), 400u);
    EXPECT_EQ(a.find(keyOf(250))->score, 250.0);
    EXPECT_EQ(a.find(keyOf(350))->score, -350.0);
    std::vector<unsigned> order;
    a.forEach([&](ParentSetScores::Key key, const Entry&) { order.push_back(key.front()); });
    EXPECT_EQ(order.size(), 400u);

    a.swap(b);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(b.size(), 400u);
    b.clear();
    EXPECT_TRUE(b.empty());
    EXPECT_EQ(b.find(keyOf(10)), nullptr);
    b.insert(keyOf(10), Entry{7.0, false});   // usable again after emptying
    EXPECT_EQ(b.find(keyOf(10))->score, 7.0);
    EXPECT_EQ(b.find(keyOf(11)), nullptr);
}

}  // namespace
}  // namespace tarnwick
