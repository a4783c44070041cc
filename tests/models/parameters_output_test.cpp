// The priors and posteriors files of both network kinds, line for line.

#include <gtest/gtest.h>

#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/network_deal.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;
using testing::readFile;
using testing::ScratchDir;

// Seven individuals (as in the node score tests):
//   A: a a b b a b a      B: x y x x y y x
//   Y: 2 4 1 1 5 4 9      X: 1 2 0 1 3 2 4
// with A -> B, A -> X, A -> Y, X -> Y.
template <class NetworkType>
struct MixedFiles {
    template <class... Args>
    explicit MixedFiles(Args... args) {
        quietProcess();
        AllNodeData& store = context.allNodeData();
        addDiscrete(store, "A", {"a", "a", "b", "b", "a", "b", "a"});
        addDiscrete(store, "B", {"x", "y", "x", "x", "y", "y", "x"});
        addCts(store, "Y", {2, 4, 1, 1, 5, 4, 9});
        addCts(store, "X", {1, 2, 0, 1, 3, 2, 4});
        network = std::make_unique<NetworkType>(&store, args...);
        for (const char* n : {"A", "B", "Y", "X"}) network->addNode(n);
        network->setEdgeTypes({});
        network->buildExcludedIndividuals();
        network->addEdge(1, 2);
        network->addEdge(1, 3);
        network->addEdge(1, 4);
        network->addEdge(4, 3);
    }
    std::string priors() {
        network->calculatePosteriors();
        network->outputPriors(dir.file("priors.dat"));
        return readFile(dir.file("priors.dat"));
    }
    std::string posteriors() {
        network->calculatePosteriors();
        network->calculateScore();
        network->outputPosteriors(dir.file("posteriors.dat"));
        return readFile(dir.file("posteriors.dat"));
    }
    TaskContext context;
    std::unique_ptr<NetworkType> network;
    ScratchDir dir;
};

// Regressions: Y on X within A = a (x 1..4, y 2 4 5 9): intercept -0.5,
// slope 2.2, mean 5, variance 0.9; within b (x 0 1 2, y 1 1 4): 0.5, 1.5,
// mean 2, variance 1.5. X within a: mean 2.5, variance 5/3; within b: 1, 1.
const std::string kRegressionBlocks =
    "CONTINUOUS NODE: Y\n"
    " DISCRETE PARENTS: A\n"
    " a:\n"
    "  Intercept: -0.5\n"
    "  Coefficients: X: 2.2 \n"
    "  Mean: 5\n"
    "  Variance: 0.9\n"
    " b:\n"
    "  Intercept: 0.5\n"
    "  Coefficients: X: 1.5 \n"
    "  Mean: 2\n"
    "  Variance: 1.5\n"
    "\n"
    "CONTINUOUS NODE: X\n"
    " DISCRETE PARENTS: A\n"
    " a:\n"
    "  Intercept: 2.5\n"
    "  Coefficients: \n"
    "  Mean: 2.5\n"
    "  Variance: 1.66667\n"
    " b:\n"
    "  Intercept: 1\n"
    "  Coefficients: \n"
    "  Mean: 1\n"
    "  Variance: 1\n"
    "\n";

TEST(BNLearnParameterFiles, PosteriorsAndPriors) {
    MixedFiles<NetworkBNLearn> m(ScoreType::BIC, ScoreFix::None);
    // A: a 4 of 7, b 3 of 7. B given A: a -> x 2, y 2; b -> x 2, y 1.
    EXPECT_EQ(m.posteriors(),
              "Posteriors:\n"
              "===========\n"
              "\n"
              "DISCRETE NODE: A\n"
              "  a: 0.571429\n"
              "  b: 0.428571\n"
              "\n"
              "DISCRETE NODE: B\n"
              " DISCRETE PARENTS: A\n"
              " a:\n"
              "  x: 0.5\n"
              "  y: 0.5\n"
              " b:\n"
              "  x: 0.666667\n"
              "  y: 0.333333\n"
              "\n" +
                  kRegressionBlocks);
    EXPECT_EQ(m.priors(), "Priors for nodes are not used in Tarnwick when using a bnlearn type network\n" +
                              std::string(77, '=') + "\n\n");
}

TEST(BNLearnParameterFiles, EdgeCasesOfTheBlocks) {
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    addDiscrete(store, "A", {"x", "x", "y", "x"});
    addDiscrete(store, "C", {"p", "q", "p", "p"});   // q is seen only with A = x
    addCts(store, "U", {1, 2, 3, 5});
    addCts(store, "V", {0, 1, 1, 3});
    addCts(store, "W", {4, 2, 4, 10});
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    for (const char* n : {"A", "C", "U", "V", "W"}) network.addNode(n);
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.addEdge(1, 2);
    network.addEdge(3, 5);
    network.addEdge(4, 5);
    ScratchDir dir;
    network.calculatePosteriors();
    network.calculateScore();
    network.outputPosteriors(dir.file("p.dat"));
    // W = 1 + U + V + r with r = (2, -2, -1, 1) orthogonal to 1, U and V: the
    // coefficients are 1, 1, 1, the residual sum of squares 10 on one degree
    // of freedom. U alone: mean 11/4, variance (3.0625 + 0.5625 + 0.0625 + 5.0625) / 3;
    // V alone: mean 5/4, variance (1.5625 + 0.0625 + 0.0625 + 3.0625) / 3.
    EXPECT_EQ(readFile(dir.file("p.dat")),
              "Posteriors:\n===========\n\n"
              "DISCRETE NODE: A\n  x: 0.75\n  y: 0.25\n\n"
              "DISCRETE NODE: C\n DISCRETE PARENTS: A\n x:\n  p: 0.666667\n  q: 0.333333\n y:\n  p: 1\n  q: 0\n\n"
              "CONTINUOUS NODE: U\n  Intercept: 2.75\n  Coefficients: \n  Mean: 2.75\n  Variance: 2.91667\n\n"
              "CONTINUOUS NODE: V\n  Intercept: 1.25\n  Coefficients: \n  Mean: 1.25\n  Variance: 1.58333\n\n"
              "CONTINUOUS NODE: W\n  Intercept: 1\n  Coefficients: U: 1 V: 1 \n  Mean: 5\n  Variance: 10\n\n");
}

TEST(BNLearnParameterFiles, FactorNodesAndFactorParents) {
    // F is a factor with reference level L0 and indicators for L1 (the main
    // variable) and L2; Y = 1 + 2 [L1] + 4 [L2] + r, with r = (1, 0, 0, 0, 0, -1)
    // summing to 0 within every level: residual sum of squares 2 on 3 degrees of freedom.
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    auto indicator = [](const std::string& name, const std::string& levelName) {
        auto d = std::make_unique<CtsData>(name, 1);
        d->factorName = std::string(1, 'F');   // (a one-letter literal trips a false -Wrestrict in GCC 12)
        d->factorLevelName = levelName;
        return d;
    };
    auto main = indicator("F", "L1");
    auto level = indicator("F L2", "L2");
    main->isFactor = true;
    level->isFactorLevel = true;
    const double l1[] = {0, 1, 0, 1, 0, 0}, l2[] = {0, 0, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        main->addValue(l1[i], false);
        level->addValue(l2[i], false);
    }
    store.addData(std::move(main));
    store.addData(std::move(level));
    store.addFactorGroup("F", {"F L2"});
    addCts(store, "Y", {2, 3, 5, 3, 5, 0});
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    network.addNode("F");
    network.addNode("Y");
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.addEdge(1, 3);
    ScratchDir dir;
    network.calculatePosteriors();
    network.outputPosteriors(dir.file("p.dat"));
    // Each indicator alone: L1 is 1 twice in six (mean 1/3, variance (2 * 4/9 + 4 * 1/9) / 5 = 4/15),
    // L2 likewise.
    EXPECT_EQ(readFile(dir.file("p.dat")),
              "Posteriors:\n===========\n\n"
              "CONTINUOUS NODE: F(L1)\n  FACTOR: L1\n  Intercept: 0.333333\n  Coefficients: \n  Mean: 0.333333\n"
              "  Variance: 0.266667\n\n"
              "CONTINUOUS NODE: F(L2)\n  FACTOR: L2\n  Intercept: 0.333333\n  Coefficients: \n  Mean: 0.333333\n"
              "  Variance: 0.266667\n\n"
              "CONTINUOUS NODE: Y\n  Intercept: 1\n  Coefficients: F(L1): 2 F(L2): 4 \n  Mean: 3\n  Variance: 0.666667\n\n");
}

// ---- deal files ----

TEST(DealParameterFiles, PriorsFileSections) {
    MixedFiles<NetworkDeal> m(ScoreType::BIC);
    // Joint configurations (A, B) in index order: a:x, b:x, a:y, b:y, each 1/4.
    // Joint prior under a: X mean 2.5, variance 5/3; Y mean 5, Cov(Y, X) = 2.2 * 5/3,
    // Var Y = 0.9 + 2.2^2 * 5/3 = 8.96667; under b: X 1, 1; Y 2, Cov 1.5, Var 1.5 + 2.25 = 3.75.
    // Master priors: discrete N / (r * parent levels); continuous under a level of
    // A sum over the two values of B with w = 2.5: phi = 2 * 1.5 * Cov, nu = 5.
    // Local priors: Y|a mu (-0.5, 2.2), phi 26.9 - 2.2 * 11 = 2.7, rho 6,
    // tau = 5 [[1, 2.5], [2.5, 1 + 6.25]]; Y|b mu (0.5, 1.5), phi 11.25 - 1.5 * 4.5 = 4.5,
    // tau = 5 [[1, 1], [1, 0.6 + 1]]; X|a mu 2.5, phi 5, rho 5, tau 5; X|b mu 1, phi 3.
    EXPECT_EQ(m.priors(),
              "Prior Local Probability Distributions:\n"
              "======================================\n"
              "\n"
              "DISCRETE NODE: A\n"
              "  a: 0.5\n"
              "  b: 0.5\n"
              "\n"
              "DISCRETE NODE: B\n"
              " DISCRETE PARENTS: A\n"
              " a:\n"
              "  x: 0.5\n"
              "  y: 0.5\n"
              " b:\n"
              "  x: 0.5\n"
              "  y: 0.5\n"
              "\n" +
                  kRegressionBlocks +
                  "Joint Priors:\n"
                  "=============\n"
                  "\n"
                  "Discrete Joint Priors:\n"
                  " DISCRETE PARENTS: A:B\n"
                  "a:x: 0.25\n"
                  "b:x: 0.25\n"
                  "a:y: 0.25\n"
                  "b:y: 0.25\n"
                  "\n"
                  "Continuous Joint Priors:\n"
                  " DISCRETE PARENTS: A:B\n"
                  "a:x:\n"
                  "  Means:\n"
                  "   Y: 5 X: 2.5 \n"
                  "  Covariance matrix:\n"
                  "   8.96667 3.66667 \n"
                  "   3.66667 1.66667 \n"
                  "b:x:\n"
                  "  Means:\n"
                  "   Y: 2 X: 1 \n"
                  "  Covariance matrix:\n"
                  "   3.75 1.5 \n"
                  "   1.5 1 \n"
                  "a:y:\n"
                  "  Means:\n"
                  "   Y: 5 X: 2.5 \n"
                  "  Covariance matrix:\n"
                  "   8.96667 3.66667 \n"
                  "   3.66667 1.66667 \n"
                  "b:y:\n"
                  "  Means:\n"
                  "   Y: 2 X: 1 \n"
                  "  Covariance matrix:\n"
                  "   3.75 1.5 \n"
                  "   1.5 1 \n"
                  "\n"
                  "Master Priors:\n"
                  "==============\n"
                  "\n"
                  "DISCRETE NODE: A\n"
                  " DISCRETE PARENTS: A\n"
                  " a: 5\n"
                  " b: 5\n"
                  "\n"
                  "DISCRETE NODE: B\n"
                  " DISCRETE PARENTS: B:A\n"
                  " x:a: 2.5\n"
                  " y:a: 2.5\n"
                  " x:b: 2.5\n"
                  " y:b: 2.5\n"
                  "\n"
                  "CONTINUOUS NODE: Y\n"
                  " DISCRETE PARENTS: A\n"
                  "a:\n"
                  "  Means:\n"
                  "   Y: 5 X: 2.5 \n"
                  "  Covariance matrix:\n"
                  "   26.9 11 \n"
                  "   11 5 \n"
                  "b:\n"
                  "  Means:\n"
                  "   Y: 2 X: 1 \n"
                  "  Covariance matrix:\n"
                  "   11.25 4.5 \n"
                  "   4.5 3 \n"
                  "\n"
                  "CONTINUOUS NODE: X\n"
                  " DISCRETE PARENTS: A\n"
                  "a:\n"
                  "  Means:\n"
                  "   X: 2.5 \n"
                  "  Covariance matrix:\n"
                  "   5 \n"
                  "b:\n"
                  "  Means:\n"
                  "   X: 1 \n"
                  "  Covariance matrix:\n"
                  "   3 \n"
                  "\n"
                  "Local Parameter Priors:\n"
                  "==============\n"
                  "\n"
                  "DISCRETE NODE: A\n"
                  "  a: 5\n"
                  "  b: 5\n"
                  "\n"
                  "DISCRETE NODE: B\n"
                  " DISCRETE PARENTS: A\n"
                  " a:\n"
                  "  x: 2.5\n"
                  "  y: 2.5\n"
                  " b:\n"
                  "  x: 2.5\n"
                  "  y: 2.5\n"
                  "\n"
                  "CONTINUOUS NODE: Y\n"
                  " DISCRETE PARENTS: A\n"
                  " a:\n"
                  "  mu: -0.5 2.2 \n"
                  "  phi: 2.7\n"
                  "  rho: 6\n"
                  "  tau:\n"
                  "   5 12.5 \n"
                  "   12.5 36.25 \n"
                  " b:\n"
                  "  mu: 0.5 1.5 \n"
                  "  phi: 4.5\n"
                  "  rho: 6\n"
                  "  tau:\n"
                  "   5 5 \n"
                  "   5 8 \n"
                  "\n"
                  "CONTINUOUS NODE: X\n"
                  " DISCRETE PARENTS: A\n"
                  " a:\n"
                  "  mu: 2.5 \n"
                  "  phi: 5\n"
                  "  rho: 5\n"
                  "  tau:\n"
                  "   5 \n"
                  " b:\n"
                  "  mu: 1 \n"
                  "  phi: 3\n"
                  "  rho: 5\n"
                  "  tau:\n"
                  "   5 \n"
                  "\n");
}

TEST(DealParameterFiles, PosteriorsFile) {
    MixedFiles<NetworkDeal> m(ScoreType::BIC);
    // Discrete: prior plus counts. Continuous: the prior regressions are the
    // least-squares fits, so mu stays; tau gains Z^T Z, phi the residual sum
    // of squares (Y|a 1.8, Y|b 1.5, X|a 5, X|b 2), rho the count.
    EXPECT_EQ(m.posteriors(),
              "Local Parameter Posteriors:\n"
              "===========================\n"
              "\n"
              "DISCRETE NODE: A\n"
              "  a: 9\n"
              "  b: 8\n"
              "\n"
              "DISCRETE NODE: B\n"
              " DISCRETE PARENTS: A\n"
              " a:\n"
              "  x: 4.5\n"
              "  y: 4.5\n"
              " b:\n"
              "  x: 4.5\n"
              "  y: 3.5\n"
              "\n"
              "CONTINUOUS NODE: Y\n"
              " DISCRETE PARENTS: A\n"
              " a:\n"
              "  mu: -0.5 2.2 \n"
              "  phi: 4.5\n"
              "  rho: 10\n"
              "  tau:\n"
              "   9 22.5 \n"
              "   22.5 66.25 \n"
              " b:\n"
              "  mu: 0.5 1.5 \n"
              "  phi: 6\n"
              "  rho: 9\n"
              "  tau:\n"
              "   8 8 \n"
              "   8 13 \n"
              "\n"
              "CONTINUOUS NODE: X\n"
              " DISCRETE PARENTS: A\n"
              " a:\n"
              "  mu: 2.5 \n"
              "  phi: 10\n"
              "  rho: 9\n"
              "  tau:\n"
              "   9 \n"
              " b:\n"
              "  mu: 1 \n"
              "  phi: 5\n"
              "  rho: 8\n"
              "  tau:\n"
              "   8 \n"
              "\n");
}

TEST(DealParameterFiles, NetworkWithoutDiscreteNodes) {
    // U alone (1 3 5 7: mean 4, variance 20/3), V on U exactly V = 2U:
    // joint means (4, 8), Var V = 0 + 4 * 20/3, Cov = 2 * 20/3.
    quietProcess();
    TaskContext context;
    addCts(context.allNodeData(), "U", {1, 3, 5, 7});
    addCts(context.allNodeData(), "V", {2, 6, 10, 14});
    NetworkDeal network(&context.allNodeData(), ScoreType::BIC);
    network.addNode("U");
    network.addNode("V");
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    network.addEdge(1, 2);
    ScratchDir dir;
    network.calculatePosteriors();
    network.outputPriors(dir.file("p.dat"));
    const std::string text = readFile(dir.file("p.dat"));
    const std::string joint =
        "Joint Priors:\n=============\n\nDiscrete Joint Priors:\n DISCRETE PARENTS: \n: 1\n\n"
        "Continuous Joint Priors:\n DISCRETE PARENTS: \n:\n  Means:\n   U: 4 V: 8 \n  Covariance matrix:\n"
        "   6.66667 13.3333 \n   13.3333 26.6667 \n\nMaster Priors:\n";
    EXPECT_NE(text.find(joint), std::string::npos) << text;
    // No discrete parents: no parents line and no labels in the local priors.
    EXPECT_NE(text.find("Local Parameter Priors:\n==============\n\nCONTINUOUS NODE: U\n  mu: 4 \n"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace tarnwick
