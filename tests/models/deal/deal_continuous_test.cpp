// Deal networks: the continuous joint prior, the master and local priors of
// continuous nodes, their posteriors and scores, against hand-derived values.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/cts_deal_node.hpp"
#include "models/deal/discrete_deal_node.hpp"
#include "models/deal/network_deal.hpp"
#include "search/moves.hpp"
#include "support/fatal_check.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;

constexpr double kPi = 3.14159265359;

// A store and a deal network over all its variables, in the order added.
struct Deal {
    Deal() { quietProcess(); }
    AllNodeData& store() { return context.allNodeData(); }
    NetworkDeal& build(double imaginarySampleSize = 10.0) {
        network = std::make_unique<NetworkDeal>(&store(), ScoreType::BIC);
        network->imaginarySampleSize = imaginarySampleSize;
        for (const auto& [name, number] : store().numbersByName()) network->addNode(name);
        network->setEdgeTypes({});
        network->buildExcludedIndividuals();
        return *network;
    }
    CtsDealNode& cts(unsigned id) { return *static_cast<CtsDealNode*>(network->getNode(id)); }
    DiscreteDealNode& discrete(unsigned id) { return *static_cast<DiscreteDealNode*>(network->getNode(id)); }
    TaskContext context;
    std::unique_ptr<NetworkDeal> network;
};

void expectMatrix(const Matrix& m, std::initializer_list<std::initializer_list<double>> rows, double tolerance) {
    ASSERT_EQ(m.rows(), rows.size());
    size_t r = 0;
    for (const auto& row : rows) {
        ASSERT_EQ(m.cols(), row.size());
        size_t c = 0;
        for (double v : row) {
            EXPECT_NEAR(m(r, c), v, tolerance * std::max(1.0, std::fabs(v))) << "(" << r << ", " << c << ")";
            ++c;
        }
        ++r;
    }
}

// ---- a node without parents ----

// y = 1, 2, 4, 5, 8 with N = 10: mean 4, sum of squares 30, variance 7.5.
TEST(DealContinuous, NodeWithoutParentsInANetworkWithoutDiscreteNodes) {
    Deal d;
    addCts(d.store(), "Y", {1, 2, 4, 5, 8});
    NetworkDeal& net = d.build();
    const double score = net.calculateScore();

    ASSERT_EQ(net.ctsJointPriors.size(), 1u);
    ASSERT_EQ(net.discreteJointPrior.size(), 1u);
    EXPECT_EQ(net.discreteJointPrior.at(1), 1.0);
    const CtsJointPrior& joint = *net.ctsJointPriors.at(1);
    EXPECT_NEAR(joint.mean(1), 4.0, 1e-12);
    EXPECT_NEAR(net.covarianceInJointPrior(joint, 1, 1), 7.5, 1e-12);

    CtsDealNode& y = d.cts(1);
    const CtsMasterPrior& master = *y.masterPriors.at(1);
    EXPECT_NEAR(master.means[0], 4.0, 1e-12);
    expectMatrix(master.phi, {{9 * 7.5}}, 1e-12);
    EXPECT_EQ(master.nu, 10.0);
    const LocalParameterPrior& prior = *y.localPriors.at(1);
    EXPECT_NEAR(prior.mu[0], 4.0, 1e-12);
    EXPECT_NEAR(prior.phi, 67.5, 1e-12);
    EXPECT_EQ(prior.rho, 10.0);
    expectMatrix(prior.tau, {{10}}, 1e-12);
    expectMatrix(prior.tauInverse, {{0.1}}, 1e-12);

    // Normal-inverse-gamma marginal likelihood with one parameter:
    // tau' = 15, rho' = 15, phi' = 67.5 + 30 + (10 * 5 / 15) * (4 - 4)^2 = 97.5.
    const double expected = std::lgamma(7.5) - std::lgamma(5) + 0.5 * std::log(10.0 / 15) + 5 * std::log(67.5) -
                            7.5 * std::log(97.5) - 2.5 * std::log(kPi);
    EXPECT_NEAR(score, expected, 1e-10);
    const LocalParameterPosterior& post = *y.localPosteriors.at(1);
    EXPECT_NEAR(post.mu[0], 4.0, 1e-12);
    EXPECT_NEAR(post.phi, 97.5, 1e-10);
    EXPECT_EQ(post.rho, 15.0);
    expectMatrix(post.tau, {{15}}, 1e-12);
}

// ---- discrete and continuous parents: every stage by hand ----

// Seven individuals:
//   A: a a b b a b a      B: x y x x y y x
//   Y: 2 4 1 1 5 4 9      X: 1 2 0 1 3 2 4
// with A -> B, A -> X, A -> Y, X -> Y. Within A = a, X is 1 2 3 4 (mean 2.5,
// variance 5/3) and Y on X has intercept -0.5, slope 2.2, variance 0.9;
// within A = b, X is 0 1 2 (mean 1, variance 1) and Y on X has intercept 0.5,
// slope 1.5, variance 1.5.
struct Mixed : Deal {
    Mixed() {
        addDiscrete(store(), "A", {"a", "a", "b", "b", "a", "b", "a"});
        addDiscrete(store(), "B", {"x", "y", "x", "x", "y", "y", "x"});
        addCts(store(), "Y", {2, 4, 1, 1, 5, 4, 9});
        addCts(store(), "X", {1, 2, 0, 1, 3, 2, 4});
        build();
        network->addEdge(1, 2);
        network->addEdge(1, 3);
        network->addEdge(1, 4);
        network->addEdge(4, 3);
    }
};

TEST(DealContinuous, JointMasterAndLocalPriorsWithMixedParents) {
    Mixed m;
    NetworkDeal& net = *m.network;
    net.calculatePosteriors();

    // Joint configurations (A, B): 1 = (a, x), 2 = (b, x), 3 = (a, y), 4 = (b, y).
    ASSERT_EQ(net.ctsJointPriors.size(), 4u);
    for (unsigned j : {1u, 3u}) {
        const CtsJointPrior& r = *net.ctsJointPriors.at(j);
        EXPECT_NEAR(r.mean(4), 2.5, 1e-12);
        EXPECT_NEAR(r.mean(3), -0.5 + 2.2 * 2.5, 1e-12);
        EXPECT_NEAR(net.covarianceInJointPrior(r, 4, 4), 5.0 / 3, 1e-12);
        EXPECT_NEAR(net.covarianceInJointPrior(r, 3, 4), 2.2 * 5.0 / 3, 1e-12);
        EXPECT_NEAR(net.covarianceInJointPrior(r, 4, 3), 2.2 * 5.0 / 3, 1e-12);
        EXPECT_NEAR(net.covarianceInJointPrior(r, 3, 3), 0.9 + 2.2 * 2.2 * 5.0 / 3, 1e-12);
    }

    // Master prior of Y under A = a: the two joint configurations (a, x) and
    // (a, y), each P = 1/4, w = 2.5; the means agree, so phi = 2 * 1.5 * Cov.
    CtsDealNode& y = m.cts(3);
    ASSERT_EQ(y.masterPriors.size(), 2u);
    const CtsMasterPrior& ya = *y.masterPriors.at(1);
    EXPECT_NEAR(ya.means[0], 5.0, 1e-12);
    EXPECT_NEAR(ya.means[1], 2.5, 1e-12);
    expectMatrix(ya.phi, {{26.9, 11}, {11, 5}}, 1e-12);
    EXPECT_NEAR(ya.nu, 5.0, 1e-12);

    // Local prior: W = 1/5, b = 2.2, mu = (5 - 2.2 * 2.5, 2.2), phi = 26.9 - 2.2 * 11,
    // rho = 5 + 1, tau = nu [[1, 2.5], [2.5, 5/5 + 2.5^2]].
    const LocalParameterPrior& pa = *y.localPriors.at(1);
    ASSERT_EQ(pa.mu.size(), 2u);
    EXPECT_NEAR(pa.mu[0], -0.5, 1e-12);
    EXPECT_NEAR(pa.mu[1], 2.2, 1e-12);
    EXPECT_NEAR(pa.phi, 2.7, 1e-12);
    EXPECT_NEAR(pa.rho, 6.0, 1e-12);
    expectMatrix(pa.tau, {{5, 12.5}, {12.5, 36.25}}, 1e-12);
    expectMatrix(pa.tauInverse, {{0.2 + 2.5 * 0.5, -0.5}, {-0.5, 0.2}}, 1e-12);

    // The prior regression is the least-squares fit, so the posterior mean
    // stays; tau gains Z^T Z = [[4, 10], [10, 30]] and phi the residual sum of
    // squares 1.8.
    const LocalParameterPosterior& qa = *y.localPosteriors.at(1);
    EXPECT_NEAR(qa.mu[0], -0.5, 1e-10);
    EXPECT_NEAR(qa.mu[1], 2.2, 1e-10);
    EXPECT_NEAR(qa.phi, 4.5, 1e-10);
    EXPECT_NEAR(qa.rho, 10.0, 1e-12);
    expectMatrix(qa.tau, {{9, 22.5}, {22.5, 66.25}}, 1e-12);
    const LocalParameterPosterior& qb = *y.localPosteriors.at(2);
    EXPECT_NEAR(qb.phi, 4.5 + 1.5, 1e-10);
    expectMatrix(qb.tau, {{8, 8}, {8, 13}}, 1e-12);

    // X under A = b: master phi = 2 * 1.5 * 1, local tau = [[5]], phi 3, rho 5.
    const LocalParameterPrior& xb = *m.cts(4).localPriors.at(2);
    EXPECT_NEAR(xb.phi, 3.0, 1e-12);
    EXPECT_NEAR(xb.rho, 5.0, 1e-12);
    expectMatrix(xb.tau, {{5}}, 1e-12);
}

TEST(DealContinuous, NetworkScoreAgainstTheRPackage) {
    // Node scores from R's deal package (postcc and postc0c on the priors
    // above, and lgamma for the discrete nodes), printed with 12 digits:
    //   Y|a -4.98565170949, Y|b -3.99760548619, X|a -6.75233754117,
    //   X|b -4.13624097271, A -5.09637602288, B -5.35020477013.
    Mixed m;
    const double total = m.network->calculateScore();
    EXPECT_NEAR(m.cts(3).calculateScore(m.network->scoreContext()), -4.98565170949 - 3.99760548619, 1e-9);
    EXPECT_NEAR(m.cts(4).calculateScore(m.network->scoreContext()), -6.75233754117 - 4.13624097271, 1e-9);
    EXPECT_NEAR(m.discrete(1).calculateScore(m.network->scoreContext()), -5.09637602288, 1e-9);
    EXPECT_NEAR(m.discrete(2).calculateScore(m.network->scoreContext()), -5.35020477013, 1e-9);
    EXPECT_NEAR(total, -30.3184165026, 1e-8);
    // A node scored on its own rebuilds the same model from the network's joint priors.
    EXPECT_NEAR(m.cts(3).prepareAndCalculateScore(m.network->scoreContext()), -4.98565170949 - 3.99760548619, 1e-9);
}

// ---- the score, observation by observation and in closed form ----

// Forty individuals: D with 2 levels; U, V independent; Y on U and V with a
// level-dependent intercept.
struct Simulated : Deal {
    explicit Simulated(unsigned seed, double offset = 0.0) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> normal;
        std::vector<std::string> levels;
        std::vector<double> u, v, y;
        for (int i = 0; i < 40; ++i) {
            const bool second = (rng() & 1) != 0;
            levels.push_back(second ? "q" : "p");
            u.push_back(offset + normal(rng));
            v.push_back(2 * normal(rng));
            y.push_back(offset + (second ? 3.0 : -1.0) + 0.7 * u.back() - 0.4 * v.back() + normal(rng));
        }
        auto addColumn = [&](const std::string& name, const std::vector<double>& values) {
            auto c = std::make_unique<CtsData>(name, 2);
            for (double x : values) c->addValue(x, false);
            store().addData(std::move(c));
        };
        auto dd = std::make_unique<DiscreteData>("D", 1);
        for (const auto& l : levels) dd->addValue(l, false);
        store().addData(std::move(dd));
        addColumn("U", u);
        addColumn("V", v);
        addColumn("Y", y);
        build();
        network->addEdge(1, 4);
        network->addEdge(2, 4);
        network->addEdge(3, 4);
        network->addEdge(2, 3);
    }
};

TEST(DealContinuous, ObservationByObservationEqualsClosedForm) {
    for (double offset : {0.0, 50.0}) {
        Simulated s(11, offset);
        s.network->calculatePosteriors();
        for (unsigned id : {2u, 3u, 4u}) {
            CtsDealNode& node = s.cts(id);
            const double closed = node.calculateScore(s.network->scoreContext());
            std::map<unsigned, LocalParameterPosterior> updated;
            const double sequential = node.calculateScoreByObservations(&updated);
            EXPECT_NEAR(sequential, closed, 1e-9 * std::fabs(closed)) << "node " << id << " offset " << offset;
            // After the last observation the parameters are the batch posterior.
            ASSERT_EQ(updated.size(), node.localPosteriors.size());
            for (const auto& [c, post] : node.localPosteriors) {
                const LocalParameterPosterior& u = updated.at(c);
                EXPECT_NEAR(u.phi, post->phi, 1e-9 * post->phi);
                EXPECT_EQ(u.rho, post->rho);
                for (size_t i = 0; i < post->mu.size(); ++i)
                    EXPECT_NEAR(u.mu[i], post->mu[i], 1e-8 * std::max(1.0, std::fabs(post->mu[i])));
                for (size_t r = 0; r < post->tau.rows(); ++r)
                    for (size_t q = 0; q < post->tau.cols(); ++q)
                        EXPECT_NEAR(u.tau(r, q), post->tau(r, q), 1e-9 * std::max(1.0, std::fabs(post->tau(r, q))));
            }
        }
    }
}

TEST(DealContinuous, SequentialScoreIsTheMarginalLikelihoodNotThePriorPredictive) {
    // For a node without parents the sequential sum telescopes to the
    // closed form; scoring every observation with the un-updated prior gives
    // a different number. y = 1, 2, 4, 5, 8 as in the first test.
    Deal d;
    addCts(d.store(), "Y", {1, 2, 4, 5, 8});
    NetworkDeal& net = d.build();
    net.calculatePosteriors();
    const double sequential = d.cts(1).calculateScoreByObservations();
    const double expected = std::lgamma(7.5) - std::lgamma(5) + 0.5 * std::log(10.0 / 15) + 5 * std::log(67.5) -
                            7.5 * std::log(97.5) - 2.5 * std::log(kPi);
    EXPECT_NEAR(sequential, expected, 1e-10);
    // Prior predictive of each observation alone: s = 1.1, t with 10 degrees of freedom.
    double unupdated = 0;
    for (double y : {1.0, 2.0, 4.0, 5.0, 8.0})
        unupdated += std::lgamma(5.5) - std::lgamma(5) - 0.5 * (std::log(67.5) + std::log(kPi) + std::log(1.1)) -
                     5.5 * std::log((y - 4) * (y - 4) / (67.5 * 1.1) + 1);
    EXPECT_GT(std::fabs(sequential - unupdated), 0.1);
}

TEST(DealContinuous, PermutingIndividualsKeepsTheScore) {
    Deal a, b;
    addCts(a.store(), "X", {1, 2, 0, 1, 3, 2, 4});
    addCts(a.store(), "Y", {2, 4, 1, 1, 5, 4, 9});
    addCts(b.store(), "X", {4, 0, 2, 1, 3, 1, 2});
    addCts(b.store(), "Y", {9, 1, 4, 1, 5, 2, 4});
    a.build().addEdge(1, 2);
    b.build().addEdge(1, 2);
    const double sa = a.network->calculateScore();
    EXPECT_NEAR(b.network->calculateScore(), sa, 1e-10 * std::fabs(sa));
}

// ---- configurations without observations ----

TEST(DealContinuous, ConfigurationWithoutObservations) {
    // A and B are both parents of Y, and (b, y) never occurs: that
    // configuration's fit has nothing to work on; its posterior is its prior
    // and it adds nothing to the score.
    Deal d;
    addDiscrete(d.store(), "A", {"a", "a", "b", "b", "a", "a"});
    addDiscrete(d.store(), "B", {"x", "y", "x", "x", "y", "x"});
    addCts(d.store(), "Y", {1, 2, 4, 3, 5, 2});
    NetworkDeal& net = d.build();
    net.addEdge(1, 3);
    net.addEdge(2, 3);
    const double total = net.calculateScore();
    EXPECT_TRUE(std::isfinite(total));
    CtsDealNode& y = d.cts(3);
    // Configurations: 1 (a, x), 2 (b, x), 3 (a, y), 4 (b, y).
    EXPECT_EQ(y.observationCount(4), 0u);
    const LocalParameterPrior& prior = *y.localPriors.at(4);
    const LocalParameterPosterior& post = *y.localPosteriors.at(4);
    auto same = [](double p, double q) { return (std::isnan(p) && std::isnan(q)) || p == q; };
    EXPECT_TRUE(same(post.phi, prior.phi));
    EXPECT_TRUE(same(post.rho, prior.rho));
    EXPECT_TRUE(same(post.mu[0], prior.mu[0]));
    EXPECT_TRUE(same(post.tau(0, 0), prior.tau(0, 0)));
    const double score = y.calculateScore(net.scoreContext());
    EXPECT_TRUE(std::isfinite(score));
    EXPECT_NEAR(y.calculateScoreByObservations(), score, 1e-9 * std::fabs(score));
}

// ---- master prior deviations ----

TEST(DealContinuous, MasterPriorAddsTheOuterProductOfTheDeviations) {
    // D -> Y -> X. Within D = a, Y is 1 2 3 4; within b, 5 6 7 8 (variance
    // 5/3 each). X = 2Y + r with r = (1, -1, -1, 1, 1, -1, -1, 1) orthogonal
    // to 1 and Y: slope 2, intercept 0, variance 8 / 6.
    // Joint (a): Y 2.5, X 5; (b): Y 6.5, X 13; Cov(X, Y) = 10/3, Var X = 4/3 + 20/3 = 8.
    // X has no discrete parent: its master prior spans both, P = 1/2, w = 5,
    // means (9, 4.5), deviations -(4, 2) and (4, 2):
    //   phi(X, X) = 2 (5 * 16 + 4 * 8)        = 224
    //   phi(X, Y) = 2 (5 * 8 + 4 * 10/3)      = 320/3
    //   phi(Y, Y) = 2 (5 * 4 + 4 * 5/3)       = 160/3
    Deal d;
    addDiscrete(d.store(), "D", {"a", "a", "a", "a", "b", "b", "b", "b"});
    addCts(d.store(), "Y", {1, 2, 3, 4, 5, 6, 7, 8});
    addCts(d.store(), "X", {3, 3, 5, 9, 11, 11, 13, 17});
    NetworkDeal& net = d.build();
    net.addEdge(1, 2);
    net.addEdge(2, 3);
    net.calculatePosteriors();
    const CtsMasterPrior& master = *d.cts(3).masterPriors.at(1);
    EXPECT_NEAR(master.means[0], 9.0, 1e-10);
    EXPECT_NEAR(master.means[1], 4.5, 1e-10);
    expectMatrix(master.phi, {{224, 320.0 / 3}, {320.0 / 3, 160.0 / 3}}, 1e-10);
    EXPECT_NEAR(master.nu, 10.0, 1e-12);
}

// ---- covariances through shared ancestors ----

TEST(DealContinuous, JointPriorCovariesNodesThroughSharedAncestors) {
    // Z -> Y1, Z -> Y2, Y1 -> X, Y2 -> X over eight individuals with
    // Z = 1 .. 8, Y1 = 2Z + ra, Y2 = -Z + rb, X = Y1 + Y2 + rc, where ra, rb, rc
    // are orthogonal contrasts (orthogonal to 1, Z and each other), so every
    // fit is exact: Var Z = 6, residual variances 8/6, 8/6 and 8/5.
    //   Cov(Y1, Z) = 12, Var Y1 = 4/3 + 24, Cov(Y2, Z) = -6, Var Y2 = 4/3 + 6,
    //   Cov(Y1, Y2) = -Cov(Y1, Z) = -12 (through Z),
    //   Cov(X, Y1) = Var Y1 + Cov(Y1, Y2), Cov(X, Y2) = Cov(Y1, Y2) + Var Y2,
    //   Cov(X, Z) = 12 - 6, Var X = 8/5 + Cov(X, Y1) + Cov(X, Y2).
    const double ra[] = {1, -1, -1, 1, 1, -1, -1, 1};
    const double rb[] = {1, -1, 1, -1, -1, 1, -1, 1};
    const double rc[] = {1, 1, -1, -1, -1, -1, 1, 1};
    Deal d;
    auto column = [&](const char* name, auto f) {
        auto c = std::make_unique<CtsData>(name, 2);
        for (int i = 0; i < 8; ++i) c->addValue(f(i), false);
        d.store().addData(std::move(c));
    };
    column("Z", [](int i) { return i + 1.0; });
    column("Y1", [&](int i) { return 2 * (i + 1.0) + ra[i]; });
    column("Y2", [&](int i) { return -(i + 1.0) + rb[i]; });
    column("X", [&](int i) { return (2 * (i + 1.0) + ra[i]) + (-(i + 1.0) + rb[i]) + rc[i]; });
    NetworkDeal& net = d.build();
    const unsigned z = 1, y1 = 2, y2 = 3, x = 4;
    net.addEdge(z, y1);
    net.addEdge(z, y2);
    net.addEdge(y1, x);
    net.addEdge(y2, x);
    net.calculatePosteriors();
    const CtsJointPrior& r = *net.ctsJointPriors.at(1);
    const double varY1 = 4.0 / 3 + 24, varY2 = 4.0 / 3 + 6, covY = -12;
    const double covXY1 = varY1 + covY, covXY2 = covY + varY2;
    EXPECT_NEAR(r.mean(x), 9.0 - 4.5, 1e-9);
    EXPECT_NEAR(net.covarianceInJointPrior(r, y1, y2), covY, 1e-9);
    EXPECT_NEAR(net.covarianceInJointPrior(r, y2, y1), covY, 1e-9);
    EXPECT_NEAR(net.covarianceInJointPrior(r, x, y1), covXY1, 1e-9);
    EXPECT_NEAR(net.covarianceInJointPrior(r, x, y2), covXY2, 1e-9);
    EXPECT_NEAR(net.covarianceInJointPrior(r, x, z), 6.0, 1e-9);
    EXPECT_NEAR(net.covarianceInJointPrior(r, x, x), 1.6 + covXY1 + covXY2, 1e-9);

    // The master prior of X over (X, Y1, Y2) is (N - 1) times that block.
    const CtsMasterPrior& master = *d.cts(x).masterPriors.at(1);
    expectMatrix(master.phi,
                 {{9 * (1.6 + covXY1 + covXY2), 9 * covXY1, 9 * covXY2},
                  {9 * covXY1, 9 * varY1, 9 * covY},
                  {9 * covXY2, 9 * covY, 9 * varY2}},
                 1e-9);
}

// ---- failures ----

TEST(DealContinuous, LoopStopsTheJointPrior) {
    Deal d;
    addCts(d.store(), "X", {1, 2, 3, 4});
    addCts(d.store(), "Y", {2, 1, 4, 3});
    NetworkDeal& net = d.build();
    net.addEdge(1, 2);
    net.addEdge(2, 1);
    EXPECT_FATAL(net.calculatePosteriors(),
                 "Loop detected in network while calculating the continuous joint probability network!");
}

TEST(DealContinuous, VarianceOfANodeOutsideTheRecordIsAnError) {
    Deal d;
    addCts(d.store(), "X", {1, 2, 3, 4});
    NetworkDeal& net = d.build();
    CtsJointPrior* record = net.getCtsJointPrior(7);
    EXPECT_EQ(net.covarianceInJointPrior(*record, 1, 2), 0.0);
    EXPECT_FATAL(net.covarianceInJointPrior(*record, 1, 1),
                 "Problem finding variance in joint prior!");
}

TEST(DealContinuous, ScoresOnlyOnDealNetworks) {
    Mixed m;
    NetworkBNLearn other(&m.store(), ScoreType::BIC, ScoreFix::None);
    EXPECT_FATAL(m.cts(3).prepareAndCalculateScore(other.scoreContext()),
                 "Wrong kind of network detected, should be \"deal\"!");
}

// ---- reuse inside a search ----

TEST(DealContinuous, SearchReuseGivesTheSameScores) {
    Simulated s(5);
    NetworkDeal& net = *s.network;
    // Scores of a few structures computed afresh, then again inside a search
    // in another order, where the nodes take back fits of earlier parent sets.
    struct Move { unsigned from, to; };
    const Move moves[] = {{2, 3}, {3, 4}, {1, 3}, {2, 4}};
    std::vector<double> fresh;
    for (const Move& mv : moves) {
        makeMove(net, mv.from, mv.to);
        fresh.push_back(net.calculateScore());
        makeMove(net, mv.from, mv.to);
    }
    const double base = net.calculateScore();
    net.beginSearch();
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < 4; ++i) {
            const size_t k = (i + static_cast<size_t>(round)) % 4;
            const MoveKind kind = makeMove(net, moves[k].from, moves[k].to);
            EXPECT_EQ(net.calculateScore(), fresh[k]) << "move " << k;
            undoMove(net, moves[k].from, moves[k].to, kind);
            EXPECT_EQ(net.calculateScore(), base);
        }
    }
    net.endSearch();
    // Data changed between searches are seen by the next one.
    net.beginSearch();
    EXPECT_EQ(net.calculateScore(), base);
    net.endSearch();
    static_cast<CtsData*>(s.store().getData(4))->values[0] += 1.0;
    net.beginSearch();
    EXPECT_NE(net.calculateScore(), base);
    net.endSearch();
}

TEST(DealContinuous, RandomMovesInsideASearchScoreAsAFreshNetwork) {
    // A long walk of random moves inside a search, where nodes take back fits
    // and priors of earlier states and the joint prior keeps the entries of
    // nodes a move leaves alone; every score must be the score a network that
    // never searched gives the same structure. D (3 levels) and six
    // continuous variables, each a noisy sum of some before it.
    Deal d;
    std::mt19937 rng(17);
    std::normal_distribution<double> normal;
    auto levels = std::make_unique<DiscreteData>("D", 1);
    std::vector<unsigned> code(60);
    for (auto& c : code) {
        c = static_cast<unsigned>(rng() % 3);
        levels->addValue(std::string(1, static_cast<char>('a' + c)), false);
    }
    d.store().addData(std::move(levels));
    std::vector<std::vector<double>> columns;
    for (int v = 0; v < 6; ++v) {
        std::vector<double> x(60);
        for (size_t i = 0; i < 60; ++i) {
            x[i] = 5 + normal(rng) + (v % 2 ? 0.8 * code[i] : 0.0);
            for (int u = 0; u < v; ++u)
                if ((u + v) % 3 == 0) x[i] += 0.5 * columns[static_cast<size_t>(u)][i];
        }
        columns.push_back(x);
        auto c = std::make_unique<CtsData>(cat("x", v), 2);
        for (double value : x) c->addValue(value, false);
        d.store().addData(std::move(c));
    }
    NetworkDeal& searching = d.build();
    // The same structure in a network made for the one score.
    auto freshScore = [&]() {
        NetworkDeal fresh(&d.store(), ScoreType::BIC);
        for (const auto& [name, number] : d.store().numbersByName()) fresh.addNode(name);
        fresh.setEdgeTypes({});
        fresh.buildExcludedIndividuals();
        for (const auto& [id, node] : searching.nodes)
            for (const auto& [pid, parent] : node->parents) fresh.addEdge(pid, id);
        return fresh.calculateScore();
    };

    searching.beginSearch();
    int scored = 0;
    for (int step = 0; step < 400; ++step) {
        const unsigned from = 1 + rng() % 7, to = 1 + rng() % 7;
        if (from == to) continue;
        const MoveKind kind = candidateKind(searching, from, to);
        if (kind == MoveKind::None) continue;
        makeMove(searching, from, to);
        if (searching.hasLoop()) {
            undoMove(searching, from, to, kind);
            continue;
        }
        ASSERT_EQ(searching.calculateScore(), freshScore()) << "step " << step << " " << searching.getStructureString(0);
        ++scored;
        // Half the moves are taken back at once, as a search does with its candidates.
        if (rng() % 2) {
            undoMove(searching, from, to, kind);
            ASSERT_EQ(searching.calculateScore(), freshScore()) << "undo at step " << step;
        }
    }
    searching.endSearch();
    EXPECT_GT(scored, 100);
}

}  // namespace
}  // namespace tarnwick
