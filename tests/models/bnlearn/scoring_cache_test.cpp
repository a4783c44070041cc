// The search's scoring cache over discrete data whose individuals come in
// runs of equal codes (as in a bootstrap sample): the runs share weighted
// rows, and every score is exactly the score of counting row by row.

#include <gtest/gtest.h>

#include "models/bnlearn/network_bnlearn.hpp"
#include "network/network_test_store.hpp"

namespace tarnwick::testing {
namespace {

TEST(ScoringCache, RunsOfEqualIndividualsShareWeightedRowsWithExactScores) {
    TestStore t;
    std::vector<std::string> a, b, c;
    uint32_t state = 99;
    auto level = [](char prefix, unsigned v) {
        std::string s(1, prefix);
        s += std::to_string(v);
        return s;
    };
    auto draw = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int i = 0; i < 300; ++i) {
        const unsigned x = draw(3), y = (x + draw(2)) % 3, z = draw(4);
        const unsigned copies = 1 + draw(3);
        for (unsigned k = 0; k < copies; ++k) {
            a.push_back(level('a', x));
            b.push_back(i == 7 ? std::string("NA") : level('b', y));
            c.push_back(level('c', z));
        }
    }
    t.discrete("a", 1, a);
    t.discrete("b", 1, b);
    t.discrete("c", 1, c);
    auto network = t.networkOf({"a", "b", "c"});
    network->setEdgeTypes({});
    network->addEdgeByName("a", "b");
    network->addEdgeByName("a", "c");
    network->addEdgeByName("b", "c");
    auto excluded = network->buildExcludedIndividuals();

    std::map<unsigned, double> full;
    for (auto& [id, node] : network->nodes) full[id] = node->prepareAndCalculateScore(*network);
    network->beginSearch();
    const ScoringCache& cache = *network->scoringCache;
    ASSERT_FALSE(cache.weights.empty());
    EXPECT_LT(cache.individuals, a.size() * 7 / 8);
    uint64_t weight = 0;
    for (uint32_t w : cache.weights) weight += w;
    EXPECT_EQ(weight, a.size() - excluded->count());
    for (auto& [id, node] : network->nodes) EXPECT_EQ(node->prepareAndCalculateScore(*network), full[id]) << id;
    network->endSearch();
}

}  // namespace
}  // namespace tarnwick::testing
