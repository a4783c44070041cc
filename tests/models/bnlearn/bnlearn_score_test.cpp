// bnlearn node scores checked against hand-derived values.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/network_deal.hpp"
#include "support/fatal_check.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 6.28318530718;   // the constant of the Gaussian score

// Eight individuals; the eighth has B missing and is left out of every node.
//   individual:  1  2  3  4  5  6  7  8
//   A (input 1): a  a  b  b  a  b  a  b
//   B (input 1): x  y  x  x  y  y  x  NA
//   Y (input 2): 2  4  1  1  5  4  9  100
//   X (input 2): 1  2  0  1  3  2  4  5
struct Mixed {
    Mixed(ScoreType scoreType, ScoreFix scoreFix = ScoreFix::None) : network(&context.allNodeData(), scoreType, scoreFix) {
        quietProcess();
        AllNodeData& store = context.allNodeData();
        addDiscrete(store, "A", {"a", "a", "b", "b", "a", "b", "a", "b"});
        addDiscrete(store, "B", {"x", "y", "x", "x", "y", "y", "x", "NA"});
        addCts(store, "Y", {2, 4, 1, 1, 5, 4, 9, 100});
        addCts(store, "X", {1, 2, 0, 1, 3, 2, 4, 5});
        for (const char* n : {"A", "B", "Y", "X"}) network.addNode(n);
        network.setEdgeTypes({});
    }
    void edge(unsigned from, unsigned to) { network.addEdge(from, to); }
    double score(unsigned id) {
        if (!network.excludedIndividuals()) network.buildExcludedIndividuals();
        return network.getNode(id)->prepareAndCalculateScore(network.scoreContext());
    }
    TaskContext context;
    NetworkBNLearn network;
};

const double kLn7 = std::log(7.0);
// A over individuals 1..7: a four times, b three times.
const double kLogLikeA = 4 * std::log(4.0 / 7) + 3 * std::log(3.0 / 7);
// B given A: (a,x) 2, (a,y) 2, (b,x) 2, (b,y) 1, with n(a) = 4, n(b) = 3.
const double kLogLikeBgivenA = 2 * std::log(2.0 / 4) + 2 * std::log(2.0 / 4) + 2 * std::log(2.0 / 3) + std::log(1.0 / 3);
// Y on X within A = a (x 1,2,3,4; y 2,4,5,9): slope 2.2, intercept -0.5,
// residuals 0.3, 0.1, -1.1, 0.7, RSS 1.8 on 2 degrees of freedom, variance 0.9.
// Within A = b (x 0,1,2; y 1,1,4): slope 1.5, intercept 0.5, residuals
// 0.5, -1, 0.5, RSS 1.5 on 1 degree of freedom, variance 1.5.
const double kLogLikeY = -1.8 / (2 * 0.9) - 0.5 * 4 * std::log(kTwoPi * 0.9) - 1.5 / (2 * 1.5) -
                         0.5 * 3 * std::log(kTwoPi * 1.5);
// X alone over 1..7 (1,2,0,1,3,2,4): sum of squares about the mean 76/7,
// variance 76/42; the squares term is (76/7) / (2 * 76/42) = 3.
const double kLogLikeX = -3.0 - 0.5 * 7 * std::log(kTwoPi * 76.0 / 42);

TEST(DiscreteScore, ScoreTypesAgainstCounts) {
    struct Case { ScoreType type; double a; double bGivenA; };
    const Case cases[] = {
        {ScoreType::LogLike, kLogLikeA, kLogLikeBgivenA},
        {ScoreType::BIC, kLogLikeA - 0.5 * kLn7 * 1, kLogLikeBgivenA - 0.5 * kLn7 * 2},
        {ScoreType::AIC, kLogLikeA - 1, kLogLikeBgivenA - 2},
        {ScoreType::Cost, kLogLikeA - 1, kLogLikeBgivenA - 2},
        // Edge A -> B between discrete nodes has the default probability 0.5.
        {ScoreType::BICprob, kLogLikeA - 0.5 * kLn7, kLogLikeBgivenA - 0.5 * kLn7 * 2 + std::log(0.5)},
    };
    for (const Case& c : cases) {
        Mixed m(c.type);
        m.edge(1, 2);
        EXPECT_NEAR(m.score(1), c.a, 1e-12) << static_cast<unsigned>(c.type);
        EXPECT_NEAR(m.score(2), c.bGivenA, 1e-12) << static_cast<unsigned>(c.type);
        auto& b = static_cast<DiscreteBNLearnNode&>(*m.network.getNode(2));
        EXPECT_EQ(b.dataCount, 7u);
        // Configuration index: own level fastest (x = 1, y = 2), then A (a = 1, b = 2).
        EXPECT_EQ(b.configurationCounts(), (CountsByConfiguration{{1, 2}, {2, 2}, {3, 2}, {4, 1}}));
        EXPECT_EQ(b.parentConfigurationCounts(), (CountsByConfiguration{{1, 4}, {2, 3}}));
        EXPECT_DOUBLE_EQ(b.conditionalProbability(4, 2), 1.0 / 3);
    }
}

TEST(DiscreteScore, CountsOverMoreThan32BitsOfConfigurationsKeepEveryConfiguration) {
    // y (levels 0, 1) under 32 two-level parents p1 .. p32: 2^33
    // configurations. Configuration index: 1 + y + 2 * (p1 + 2 p2 + ... +
    // 2^31 p32), levels counted from 0 here. Individuals: all zero (twice),
    // all zero but y = 1, and each parent alone at 1, so p32 alone gives
    // index 1 + 2^32: the same 32 low bits as the all-zero configuration.
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    constexpr unsigned kParents = 32;
    const size_t n = 3 + kParents;
    // Individual `one` has level 1, the others level 0.
    auto add = [&](const std::string& name, size_t one) {
        auto d = std::make_unique<DiscreteData>(name, 1);
        for (size_t i = 0; i < n; ++i) d->addValue(i == one ? "1" : "0", false);
        store.addData(std::move(d));
    };
    add("y", 2);
    for (unsigned k = 1; k <= kParents; ++k) add(cat("p", k), 2 + k);
    NetworkBNLearn networks[2] = {NetworkBNLearn(&store, ScoreType::LogLike, ScoreFix::None),
                                  NetworkBNLearn(&store, ScoreType::LogLike, ScoreFix::None)};
    for (NetworkBNLearn& network : networks) {
        network.addNode("y");
        for (unsigned k = 1; k <= kParents; ++k) network.addNode(cat("p", k));
        network.setEdgeTypes({});
        for (unsigned k = 1; k <= kParents; ++k) network.addEdge(store.findDataNumber(cat("p", k)), 1);
        network.buildExcludedIndividuals();
    }
    auto& counted = static_cast<DiscreteBNLearnNode&>(*networks[0].getNode(1));
    // Parent configuration 1 holds y = 0 twice and y = 1 once; every other one individual.
    const double logLike = 2 * std::log(2.0 / 3) + std::log(1.0 / 3);
    EXPECT_NEAR(counted.prepareAndCalculateScore(networks[0].scoreContext()), logLike, 1e-12);

    CountsByConfiguration counts{{1, 2}, {2, 1}}, parentCounts{{1, 3}};
    for (unsigned k = 1; k <= kParents; ++k) {
        counts[1 + (uint64_t{1} << k)] = 1;
        parentCounts[1 + (uint64_t{1} << (k - 1))] = 1;
    }
    EXPECT_EQ(counted.configurationCounts(), counts);
    EXPECT_EQ(counted.parentConfigurationCounts(), parentCounts);
    EXPECT_DOUBLE_EQ(counted.conditionalProbability(1 + (uint64_t{1} << kParents), 1 + (uint64_t{1} << (kParents - 1))), 1.0);

    // A model copied from the counts scores as the counted one.
    auto& copied = *networks[1].getNode(1);
    counted.copyFittedModelTo("", copied, networks[0], networks[1], false);
    EXPECT_NEAR(copied.calculateScore(networks[1].scoreContext()), logLike, 1e-12);
}

TEST(DiscreteScore, EdgeProbabilitiesAndWrongNetworkKind) {
    Mixed m(ScoreType::BICprob);
    m.edge(1, 2);
    m.network.constraints.edgeProbabilities[{1, 2}] = 1.0;
    EXPECT_NEAR(m.score(2), kLogLikeBgivenA - kLn7, 1e-12);   // probability 1: plain BIC
    m.network.constraints.edgeProbabilities[{1, 2}] = 0.8;
    EXPECT_NEAR(m.score(2), kLogLikeBgivenA - kLn7 + std::log(0.8), 1e-12);

    NetworkDeal deal(&m.context.allNodeData(), ScoreType::BIC);
    EXPECT_FATAL(m.network.getNode(1)->prepareAndCalculateScore(deal.scoreContext()),
                 "Wrong kind of network detected, should be \"bnlearn\"!");
}

TEST(ContinuousScore, DiscreteAndContinuousParent) {
    struct Case { ScoreType type; double y; double x; };
    const double penaltyY = 0.5 * kLn7 * (2 + 1) * 2;   // intercept, slope, variance per level of A
    const double penaltyX = 0.5 * kLn7 * 2;
    const Case cases[] = {
        {ScoreType::LogLike, kLogLikeY, kLogLikeX},
        {ScoreType::BIC, kLogLikeY - penaltyY, kLogLikeX - penaltyX},
        {ScoreType::AIC, kLogLikeY - 6, kLogLikeX - 2},
        // A -> Y (discrete to continuous) defaults to probability 1, X -> Y to 0.5.
        {ScoreType::BICprob, kLogLikeY - penaltyY + std::log(1.0) + std::log(0.5), kLogLikeX - penaltyX},
        // Cost: no parameter penalty, each edge costs its value times 0.5 ln g.
        {ScoreType::Cost, kLogLikeY - (1.0 + 0.5) * 0.5 * kLn7, kLogLikeX},
    };
    for (const Case& c : cases) {
        Mixed m(c.type);
        m.edge(1, 3);
        m.edge(4, 3);
        EXPECT_NEAR(m.score(3), c.y, 1e-10) << static_cast<unsigned>(c.type);
        EXPECT_NEAR(m.score(4), c.x, 1e-10) << static_cast<unsigned>(c.type);
    }
    Mixed m(ScoreType::LogLike);
    m.edge(1, 3);
    m.edge(4, 3);
    m.score(3);
    auto& y = static_cast<CtsBNLearnNode&>(*m.network.getNode(3));
    RegressionParameters* a = y.getParameters(1);
    EXPECT_NEAR(a->intercept, -0.5, 1e-12);
    EXPECT_NEAR(a->coefficients.at(4), 2.2, 1e-12);
    EXPECT_NEAR(a->variance, 0.9, 1e-12);
    EXPECT_NEAR(a->mean, 5.0, 1e-12);
    EXPECT_NEAR(y.getParameters(2)->coefficients.at(4), 1.5, 1e-12);
    EXPECT_EQ(y.individualConfigurations, (std::vector<uint32_t>{1, 1, 2, 2, 1, 2, 1, 0}));
    EXPECT_EQ(y.getNumberOfParameters(), 6u);
}

TEST(ContinuousScore, NetworkScoreIsTheSumOfNodeScores) {
    Mixed m(ScoreType::BIC);
    m.edge(1, 2);
    m.edge(1, 3);
    m.edge(4, 3);
    m.network.buildExcludedIndividuals();
    const double expected = (kLogLikeA - 0.5 * kLn7) + (kLogLikeBgivenA - kLn7) +
                            (kLogLikeY - 0.5 * kLn7 * 6) + (kLogLikeX - kLn7);
    EXPECT_NEAR(m.network.calculateScore(), expected, 1e-9);
    EXPECT_NEAR(m.network.calculateSearchScore(), expected, 1e-9);
    EXPECT_NEAR(m.network.sumNodeScores(), expected, 1e-9);
    EXPECT_NEAR(m.network.getNodeScore(2), kLogLikeBgivenA - kLn7, 1e-12);

    // Rescoring Y without its edge from X replaces only Y's stored score.
    m.network.removeEdge(4, 3);
    const double yWithoutX = m.network.getNode(3)->prepareAndCalculateScore(m.network.scoreContext());
    m.network.addEdge(4, 3);
    m.network.removeEdge(4, 3);
    EXPECT_NEAR(m.network.scoreWithNodesRescored(expected, 3, 0), expected - (kLogLikeY - 0.5 * kLn7 * 6) + yWithoutX,
                1e-9);
}

TEST(ContinuousScore, FactorNodesScoreZeroAndInvalidNetworksStop) {
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    addCts(store, "y", {1, 2, 3});
    auto f = std::make_unique<CtsData>("f", 2);
    f->isFactor = true;
    f->factorName = "f";
    for (double v : {0.0, 1.0, 0.0}) f->addValue(v, false);
    store.addData(std::move(f));
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    network.addNode("y");
    network.addNode("f");
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.addEdge(2, 1);
    EXPECT_EQ(network.getNode(2)->prepareAndCalculateScore(network.scoreContext()), 0.0);
    network.addEdge(1, 2);   // a factor never has parents
    EXPECT_FATAL(network.calculateScore(), "Attempt to evaluate an invalid network!\n\\[");
}

// Z given G: G = p for individuals 1..3 (z 1, 2, 4: mean 7/3, sum of squares
// 14/3 on 2 degrees of freedom, variance 7/3), G = q for individual 4 alone
// (variance 0, its term 0/0 is not finite).
struct ZeroVariance {
    explicit ZeroVariance(ScoreFix fix) : network(&context.allNodeData(), ScoreType::BIC, fix) {
        quietProcess();
        addDiscrete(context.allNodeData(), "G", {"p", "p", "p", "q"});
        addCts(context.allNodeData(), "Z", {1, 2, 4, 7});
        network.addNode("G");
        network.addNode("Z");
        network.setEdgeTypes({});
        network.addEdge(1, 2);
        network.buildExcludedIndividuals();
    }
    TaskContext context;
    NetworkBNLearn network;
};

TEST(ContinuousScore, ZeroVarianceUnderEachScoreFix) {
    const double penalty = 0.5 * std::log(4.0) * 2 * 2;
    const double kept = -1.0 - 1.5 * std::log(kTwoPi * 7 / 3);

    ZeroVariance none(ScoreFix::None);
    EXPECT_TRUE(std::isnan(none.network.getNode(2)->prepareAndCalculateScore(none.network.scoreContext())));
    const std::string warning = "*** WARNING: variable Z has 0 variance, therefore a network score cannot be calculated! ***\n";
    EXPECT_EQ(processState().logBuffer, warning);
    none.network.getNode(2)->prepareAndCalculateScore(none.network.scoreContext());
    EXPECT_EQ(processState().logBuffer, warning) << "the warning is given once per node";

    ZeroVariance skip(ScoreFix::Skip);
    EXPECT_NEAR(skip.network.getNode(2)->prepareAndCalculateScore(skip.network.scoreContext()), kept - penalty, 1e-10);

    ZeroVariance average(ScoreFix::Average);
    EXPECT_NEAR(average.network.getNode(2)->prepareAndCalculateScore(average.network.scoreContext()), kept * 4 / 3 - penalty, 1e-10);

    ZeroVariance quiet(ScoreFix::Skip);
    quiet.network.suppressZeroVarianceWarning = true;
    quiet.network.getNode(2)->prepareAndCalculateScore(quiet.network.scoreContext());
    EXPECT_EQ(processState().logBuffer, "");
}

TEST(ContinuousScore, FewerIndividualsThanParametersAndSingularFits) {
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    addCts(store, "y", {1, 3});
    addCts(store, "x1", {0, 1});
    addCts(store, "x2", {0, 2});   // collinear with x1 for these two individuals
    NetworkBNLearn network(&store, ScoreType::LogLike, ScoreFix::None);
    for (const char* n : {"y", "x1", "x2"}) network.addNode(n);
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.addEdge(2, 1);
    network.getNode(1)->prepareAndCalculateScore(network.scoreContext());
    // Two individuals, two parameters: an exact fit, d = 0, variance 0.
    EXPECT_EQ(static_cast<CtsNode*>(network.getNode(1))->getParameters(1)->variance, 0.0);
    network.addEdge(3, 1);
    // Three parameters, two individuals: the normal equations are singular.
    EXPECT_FALSE(std::isfinite(network.getNode(1)->prepareAndCalculateScore(network.scoreContext())));
}

}  // namespace
}  // namespace tarnwick
