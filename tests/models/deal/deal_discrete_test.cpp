// Deal networks: the discrete joint prior, the master and local priors of
// discrete nodes, their posteriors and the BDe score, against hand-derived values.

#include <gtest/gtest.h>

#include <cmath>

#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/discrete_deal_node.hpp"
#include "models/deal/network_deal.hpp"
#include "stats/distributions.hpp"
#include "support/fatal_check.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addDiscrete;
using testing::quietProcess;

double lnG(double x) { return std::lgamma(x); }

// A (id 1) with 2 levels and B (id 2) with 3 levels over six individuals:
//   A: a a a b b a     (a four times, b twice)
//   B: u v w u u v     (u three times, v twice, w once)
struct TwoDiscrete {
    TwoDiscrete() : network(&context.allNodeData(), ScoreType::BIC) {
        quietProcess();
        AllNodeData& store = context.allNodeData();
        addDiscrete(store, "A", {"a", "a", "a", "b", "b", "a"});
        addDiscrete(store, "B", {"u", "v", "w", "u", "u", "v"});
        network.addNode("A");
        network.addNode("B");
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
    }
    DiscreteDealNode& node(unsigned id) { return *static_cast<DiscreteDealNode*>(network.getNode(id)); }
    TaskContext context;
    NetworkDeal network;
};

TEST(DealDiscrete, JointAndMasterPriorsOfTwoAndThreeLevels) {
    TwoDiscrete t;
    t.network.calculatePosteriors();
    ASSERT_EQ(t.network.discreteJointPrior.size(), 6u);
    for (const auto& [j, p] : t.network.discreteJointPrior) EXPECT_NEAR(p, 1.0 / 6, 1e-15) << j;

    // Without parents: N / r per level.
    ASSERT_EQ(t.node(1).masterPrior.size(), 2u);
    for (const auto& [c, m] : t.node(1).masterPrior) EXPECT_NEAR(m, 5.0, 1e-12);
    ASSERT_EQ(t.node(2).masterPrior.size(), 3u);
    for (const auto& [c, m] : t.node(2).masterPrior) EXPECT_NEAR(m, 10.0 / 3, 1e-12);

    // With A -> B every configuration of B and A holds one joint configuration: 10/6.
    t.network.addEdge(1, 2);
    t.network.calculatePosteriors();
    ASSERT_EQ(t.node(2).masterPrior.size(), 6u);
    for (const auto& [c, m] : t.node(2).masterPrior) EXPECT_NEAR(m, 10.0 / 6, 1e-12);
    // The local prior splits the master prior by parent configuration (1, 2) and level.
    ASSERT_EQ(t.node(2).localPrior.size(), 2u);
    EXPECT_EQ(t.node(2).localPrior.begin()->first, 1u);
    for (const auto& [p, levels] : t.node(2).localPrior) {
        ASSERT_EQ(levels.size(), 3u);
        for (const auto& [level, alpha] : levels) EXPECT_NEAR(alpha, 10.0 / 6, 1e-12);
    }
    // A node without parents keeps parent configuration 0.
    EXPECT_EQ(t.node(1).localPrior.begin()->first, 0u);
}

TEST(DealDiscrete, BDeScoreWithoutAndWithParent) {
    TwoDiscrete t;
    t.network.calculatePosteriors();
    // A: levels a (4), b (2); alpha 5 each.
    const double scoreA = lnG(10) - lnG(16) + lnG(9) - lnG(5) + lnG(7) - lnG(5);
    EXPECT_NEAR(t.node(1).calculateScore(t.network.scoreContext()), scoreA, 1e-10);
    EXPECT_NEAR(t.node(1).prepareAndCalculateScore(t.network.scoreContext()), scoreA, 1e-10);
    EXPECT_NEAR(t.node(1).localPosterior.at(0).at(1), 9.0, 1e-12);
    EXPECT_NEAR(t.node(1).localPosterior.at(0).at(2), 7.0, 1e-12);

    // B given A, alpha 10/6 in every cell: under a, u v w v (1, 2, 1); under b, u u (2, 0, 0).
    t.network.addEdge(1, 2);
    const double a = 10.0 / 6;
    const double underA = lnG(3 * a) - lnG(3 * a + 4) + lnG(a + 1) - lnG(a) + lnG(a + 2) - lnG(a) + lnG(a + 1) - lnG(a);
    const double underB = lnG(3 * a) - lnG(3 * a + 2) + lnG(a + 2) - lnG(a);
    const double total = t.network.calculateScore();
    EXPECT_NEAR(t.node(2).calculateScore(t.network.scoreContext()), underA + underB, 1e-10);
    // The master prior of A is unchanged by the edge: the score of A stays.
    EXPECT_NEAR(total, scoreA + underA + underB, 1e-10);
}

TEST(DealDiscrete, LevelCountsOfAnotherTwoLevelNode) {
    // The case of a two-level node whose only other discrete node has 2
    // levels: master prior 5 per level, score
    // lnG(10) - lnG(10 + a + b) + lnG(5 + a) - lnG(5) + lnG(5 + b) - lnG(5).
    TaskContext context;
    quietProcess();
    AllNodeData& store = context.allNodeData();
    addDiscrete(store, "P", {"x", "y", "y", "x", "y", "y", "y"});   // a = 2, b = 5
    addDiscrete(store, "Q", {"m", "m", "n", "n", "m", "m", "n"});
    NetworkDeal network(&store, ScoreType::BIC);
    network.addNode("P");
    network.addNode("Q");
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.calculatePosteriors();
    auto& p = *static_cast<DiscreteDealNode*>(network.getNode(1));
    for (const auto& [c, m] : p.masterPrior) EXPECT_NEAR(m, 5.0, 1e-12);
    EXPECT_NEAR(p.calculateScore(network.scoreContext()), lnG(10) - lnG(17) + lnG(7) - lnG(5) + lnG(10) - lnG(5), 1e-10);
}

TEST(DealDiscrete, IndividualsMissingElsewhereAreNotCounted) {
    TaskContext context;
    quietProcess();
    AllNodeData& store = context.allNodeData();
    addDiscrete(store, "A", {"a", "b", "a", "a"});
    addDiscrete(store, "B", {"u", "u", "NA", "v"});
    NetworkDeal network(&store, ScoreType::BIC);
    network.addNode("A");
    network.addNode("B");
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.calculatePosteriors();
    auto& a = *static_cast<DiscreteDealNode*>(network.getNode(1));
    // Individual 3 is left out: a twice, b once.
    EXPECT_NEAR(a.localPosterior.at(0).at(1), 5.0 + 2, 1e-12);
    EXPECT_NEAR(a.localPosterior.at(0).at(2), 5.0 + 1, 1e-12);
}

TEST(DealDiscrete, ScoresOnlyOnDealNetworks) {
    TwoDiscrete t;
    NetworkBNLearn other(&t.context.allNodeData(), ScoreType::BIC, ScoreFix::None);
    EXPECT_FATAL(t.node(1).prepareAndCalculateScore(other.scoreContext()),
                 "Wrong kind of network detected, should be \"deal\"!");
}

TEST(DealDiscrete, SearchReuseGivesTheSameScores) {
    // Inside a search counts of parent sets seen before are taken again;
    // every score must equal the one computed afresh.
    TwoDiscrete t;
    const double without = t.network.calculateScore();
    t.network.addEdge(1, 2);
    const double with = t.network.calculateScore();
    t.network.beginSearch();
    for (int round = 0; round < 3; ++round) {
        t.network.removeEdge(1, 2);
        EXPECT_EQ(t.network.calculateScore(), without);
        t.network.addEdge(1, 2);
        EXPECT_EQ(t.network.calculateScore(), with);
    }
    t.network.endSearch();
}

}  // namespace
}  // namespace tarnwick
