#include <gtest/gtest.h>

#include <cmath>

#include "models/bnlearn/network_bnlearn.hpp"
#include "network/edge_tests.hpp"
#include "support/fatal_check.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;

TEST(EdgeTests, ChiSquareAndDegreesOfFreedom) {
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    // A: a a b b a b a; B: x y x x y y x (as in the score tests).
    addDiscrete(store, "A", {"a", "a", "b", "b", "a", "b", "a"});
    addDiscrete(store, "B", {"x", "y", "x", "x", "y", "y", "x"});
    addCts(store, "C", {1, 2, 3, 4, 5, 6, 7});
    addCts(store, "D", {1, 2, 3, 4, 5, 6, 7});   // D -> C leaves C's fit unchanged? no: C = D exactly
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    for (const char* n : {"A", "B", "C", "D"}) network.addNode(n);
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.addEdge(1, 2);
    network.addEdge(1, 3);

    calculateEdgeTests(network);
    const double withA = 2 * std::log(2.0 / 4) + 2 * std::log(2.0 / 4) + 2 * std::log(2.0 / 3) + std::log(1.0 / 3);
    const double alone = 4 * std::log(4.0 / 7) + 3 * std::log(3.0 / 7);
    const EdgeTest& ab = network.getNode(2)->edgeTests.at(1);
    EXPECT_NEAR(ab.chiSquare, 2 * (withA - alone), 1e-12);
    EXPECT_EQ(ab.degreesOfFreedom, 1);   // (2 - 1) * 2 - (2 - 1) parameters
    // A continuous child of a two-level parent: intercept, slope-free and variance per level.
    EXPECT_EQ(network.getNode(3)->edgeTests.at(1).degreesOfFreedom, 2);
    EXPECT_TRUE(network.getNode(1)->edgeTests.empty());

    // The network keeps its edges and score type.
    EXPECT_EQ(network.scoreType, ScoreType::BIC);
    EXPECT_TRUE(network.hasEdge(1, 2));
    EXPECT_TRUE(network.hasEdge(1, 3));
    EXPECT_EQ(network.countNodesAndEdges().edges, 2u);

    // Significance: the chi-square distribution function at the statistic.
    network.getNode(2)->edgeTests[1] = EdgeTest{3.841459, 1};
    EXPECT_NEAR(edgeSignificance(network, "A", "B"), 0.95, 1e-6);
    network.getNode(2)->edgeTests[1] = EdgeTest{0.0, 1};
    EXPECT_EQ(edgeSignificance(network, "A", "B"), 0.0);
    EXPECT_FATAL(edgeSignificance(network, "B", "A"), "Problem calculating edge probability!");
}

}  // namespace
}  // namespace tarnwick
