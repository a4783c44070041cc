// The search's scoring cache over discrete data whose individuals come in
// runs of equal codes (as in a bootstrap sample): the runs share weighted
// rows, and every score is exactly the score of counting row by row. And the
// counts of every candidate a search scores (pairs transposed from the
// other way round, a parent added to a kept column of the node's parents'
// configurations, several such parents counted in one pass) against a
// plain pass over the data, on 1 and 3 threads.

#include <gtest/gtest.h>

#include <algorithm>

#include "frame/random.hpp"
#include "frame/thread_count.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/scoring_cache.hpp"
#include "network/network_test_store.hpp"
#include "search/greedy_search.hpp"
#include "support/test_support.hpp"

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
    for (auto& [id, node] : network->nodes) full[id] = node->prepareAndCalculateScore(network->scoreContext());
    network->beginSearch();
    const ScoringCache& cache = *network->scoringCache;
    ASSERT_FALSE(cache.weights.empty());
    EXPECT_LT(cache.individuals, a.size() * 7 / 8);
    uint64_t weight = 0;
    for (const auto w : cache.weights) weight += w;
    EXPECT_EQ(weight, a.size() - excluded->count());
    for (auto& [id, node] : network->nodes) EXPECT_EQ(node->prepareAndCalculateScore(network->scoreContext()), full[id]) << id;
    network->endSearch();
}

// The allocator may give a network's rebuilt list of excluded individuals
// the memory of its last one. The rebuilt list has a new generation, so the
// cache built for the old list is not read for it: each node scores as a
// pass over the data with the new list does, discrete counts and continuous
// fits alike.
TEST(ScoringCache, AListRebuiltAtTheSameAddressDoesNotMatchTheCache) {
    TestStore t;
    std::vector<std::string> a, b;
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        a.push_back(i % 3 == 0 ? "p" : "q");
        b.push_back((i % 3 == 0) != (i % 7 == 0) ? "r" : "s");
        x.push_back(i % 5 + 0.5 * (i % 2));
        y.push_back(2.0 * x.back() + (i % 4) - (i < 10 ? 9.0 : 0.0));
    }
    t.discrete("a", 1, a);
    t.discrete("b", 1, b);
    t.cts("x", 1, x);
    t.cts("y", 1, y);
    auto network = t.networkOf({"a", "b", "x", "y"});
    network->setEdgeTypes({});
    network->addEdgeByName("a", "b");
    network->addEdgeByName("x", "y");
    const unsigned yId = t.store().getDataNumber("y");
    std::shared_ptr<const BitVector> first = network->buildExcludedIndividuals();
    network->beginSearch();
    ScoringCache& cache = *network->scoringCache;
    network->getNode(yId)->prepareAndCalculateScore(network->scoreContext());
    ASSERT_TRUE(cache.fittedFromCache[yId]);   // the cache serves the list it was built for
    cache.fittedFromCache[yId] = 0;

    // Individuals 0 .. 9 lose a value of each kind; the rebuilt list's
    // contents go where the first list is, with the rebuilt list's generation.
    for (const char* v : {"a", "x"})
        for (size_t i = 0; i < 10; ++i) t.store().getDataByName(v)->missing.set(i, true);
    std::shared_ptr<const BitVector> rebuilt = network->buildExcludedIndividuals();
    ASSERT_EQ(rebuilt->count(), 10u);
    const_cast<BitVector&>(*first) = *rebuilt;
    for (auto& [id, node] : network->nodes) node->excludedIndividuals = first.get();
    ASSERT_EQ(cache.excluded, first.get());

    std::map<unsigned, double> during;
    for (auto& [id, node] : network->nodes) during[id] = node->prepareAndCalculateScore(network->scoreContext());
    EXPECT_FALSE(cache.fittedFromCache[yId]);
    network->endSearch();
    for (auto& [id, node] : network->nodes)
        EXPECT_EQ(during[id], node->prepareAndCalculateScore(network->scoreContext())) << id;
}

// Eight discrete variables of 2 to 4 levels drawn from a network in which
// v4 and v7 have three parents each, so the search scores candidates with
// up to five parents, the added one at every place among them by id.
void writeLayeredStudy(TestStore& t, bool runs) {
    const unsigned levels[8] = {2, 3, 4, 2, 3, 4, 2, 3};
    const std::vector<std::vector<unsigned>> parents = {{}, {}, {0, 1}, {}, {1, 2, 3}, {0, 4}, {2, 5}, {1, 4, 6}};
    std::vector<std::vector<std::string>> columns(8);
    uint32_t state = 7;
    auto draw = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int i = 0; i < 1500; ++i) {
        unsigned x[8];
        for (unsigned v = 0; v < 8; ++v) {
            unsigned sum = 0;
            for (unsigned p : parents[v]) sum += x[p];
            // The parents' sum most of the time, any level now and then.
            x[v] = draw(10) < 8 ? sum % levels[v] : draw(levels[v]);
        }
        const unsigned copies = runs ? 1 + draw(3) : 1;
        for (unsigned k = 0; k < copies; ++k)
            for (unsigned v = 0; v < 8; ++v) columns[v].push_back(std::string("L").append(std::to_string(x[v])));
    }
    for (unsigned v = 0; v < 8; ++v) t.discrete(std::string("v").append(std::to_string(v)), 1, columns[v]);
}

TEST(ScoringCache, EveryCandidateOfASearchCountsAsAPlainPass) {
    quietProcess();
    for (bool runs : {false, true}) {
        std::string found;
        for (unsigned threads : {1u, 3u}) {
            TestStore t;
            writeLayeredStudy(t, runs);
            auto network = t.networkOf({"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7"});
            network->setEdgeTypes({});
            network->buildExcludedIndividuals();
            setThreadsOption(threads);
            ScoringCache::verify = true;
            ScoringCache::countsVerified = ScoringCache::countMismatches = ScoringCache::countsShared = 0;
            seedRandom(3);
            GreedySearch search;
            const double score = search.search(*network);
            ScoringCache::verify = false;
            setThreadsOption(1);
            EXPECT_GT(ScoringCache::countsVerified, 100u) << runs << " " << threads;
            EXPECT_EQ(ScoringCache::countMismatches, 0u) << runs << " " << threads;
            // Candidates adding parents to one node are counted together.
            EXPECT_GT(ScoringCache::countsShared, 10u) << runs << " " << threads;
            // Some node ends with at least three parents.
            const std::string structure = network->getStructureString(0);
            bool threeParents = false;
            for (size_t open = structure.find('['); open != std::string::npos; open = structure.find('[', open + 1)) {
                const std::string block = structure.substr(open, structure.find(']', open) - open);
                threeParents |= std::count(block.begin(), block.end(), ':') >= 2;
            }
            EXPECT_TRUE(threeParents) << structure;
            const std::string result = structure + " " + std::to_string(score);
            if (found.empty()) found = result;
            EXPECT_EQ(result, found) << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
