// Node scores carried from one search to the next over the same data: the
// searches find what they find without them, and a search repeated on the
// same data asks nothing that an earlier one did not answer.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frame/random.hpp"
#include "models/bnlearn/known_scores.hpp"
#include "network/network_test_store.hpp"
#include "support/test_support.hpp"
#include "tasks/search_network_models_task.hpp"

namespace tarnwick {
namespace {

using testing::TestStore;

// Two discrete and four continuous variables over 300 individuals, related
// as d1 -> d2, d1 -> a, a -> b, d2 -> b, b -> c, with an unrelated e; one
// individual misses c, so every node leaves it out.
struct Study {
    Study() {
        testing::quietProcess();   // random restart networks meet zero variances
        std::mt19937 rng(11);
        std::normal_distribution<double> normal;
        std::vector<std::string> d1, d2;
        std::vector<double> a, b, c, e;
        for (size_t i = 0; i < 300; ++i) {
            const unsigned x = rng() % 3, y = rng() % 10 < 7 ? x : rng() % 3;
            d1.push_back(std::to_string(x));
            d2.push_back(std::to_string(y));
            a.push_back(1.5 * x + normal(rng));
            b.push_back(0.8 * a.back() + (y == 1 ? 1.2 : 0.0) + normal(rng));
            c.push_back(i == 17 ? NAN : -0.6 * b.back() + normal(rng));
            e.push_back(normal(rng));
        }
        t.discrete("d1", 1, d1);
        t.discrete("d2", 1, d2);
        t.cts("a", 2, a);
        t.cts("b", 2, b);
        t.cts("c", 2, c);
        t.cts("e", 2, e);
        auto net = t.networkOf({"d1", "d2", "a", "b", "c", "e"});
        net->setEdgeTypes({});
        network = net.get();
        t.context->addNetwork("net", std::move(net));
    }

    // A search with restarts from the network without edges, seeded alike.
    double search(unsigned randomRestarts, unsigned jitterRestarts) {
        network->removeAllEdges();
        SearchNetworkModelsTask task;
        task.networkName = "net";
        task.context = t.context.get();
        task.randomRestarts = randomRestarts;
        task.jitterRestarts = jitterRestarts;
        seedRandom(7);
        task.doTask();
        return task.bestScore;
    }

    TestStore t;
    NetworkBNLearn* network = nullptr;
};

TEST(KnownScores, SearchesWithRestartsFindTheSameNetworkAndScore) {
    for (auto [randomRestarts, jitterRestarts] : {std::pair{0u, 0u}, {0u, 3u}, {2u, 0u}, {2u, 2u}}) {
        Study plain, carried;
        KnownScores known;
        carried.network->knownScores = &known;
        const double plainScore = plain.search(randomRestarts, jitterRestarts);
        const double carriedScore = carried.search(randomRestarts, jitterRestarts);
        SCOPED_TRACE(::testing::Message() << randomRestarts << " random, " << jitterRestarts << " jitter restarts");
        EXPECT_EQ(carriedScore, plainScore);
        EXPECT_EQ(carried.network->getStructureString(0), plain.network->getStructureString(0));
        EXPECT_FALSE(known.entries.empty());
    }
}

TEST(KnownScores, ASearchRepeatedOnTheSameDataScoresNoParentSetAnew) {
    Study study;
    KnownScores known;
    study.network->knownScores = &known;
    const double first = study.search(1, 1);
    const std::string structure = study.network->getStructureString(0);
    const size_t entries = known.entries.size();
    ASSERT_GT(entries, 30u);
    // The same start and seed take the same path: every parent set it meets
    // was scored by the first search, so nothing is added.
    EXPECT_EQ(study.search(1, 1), first);
    EXPECT_EQ(study.network->getStructureString(0), structure);
    EXPECT_EQ(known.entries.size(), entries);
    // Each entry is the score the node has with those parents (here: b with two).
    Node& b = *study.network->getNode(4);
    known.entries.forEach([&](ParentSetScores::Key key, const KnownScores::Entry& entry) {
        if (key.front() != 4 || key.size() != 3) return;
        study.network->removeAllEdges();
        study.network->addEdge(key[1], 4);
        study.network->addEdge(key[2], 4);
        const double full = b.prepareAndCalculateScore(study.network->scoreContext());
        EXPECT_NEAR(entry.score, full, 1e-9 * std::fabs(full)) << key[1] << " " << key[2];
    });
}

}  // namespace
}  // namespace tarnwick
