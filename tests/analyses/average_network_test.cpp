// The pieces of an average network: the threshold estimate against hand
// arithmetic, what one bootstrap network contributes (its equivalence
// class counted, or weighted by the edges' significances), the sums of edge
// shares, the file's order and rows, the average network itself, and the R
// code.

#include <gtest/gtest.h>

#include <cmath>

#include "analyses/average_network_r_code.hpp"
#include "analyses/edge_shares.hpp"
#include "analyses/edge_totals.hpp"
#include "analyses/threshold_estimate.hpp"
#include "network/graph_fixtures.hpp"
#include "network/network_test_store.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Strengths chosen as binary fractions, so every cost below is exact:
// L(t) = s1 F(t) + sum |F(s_i) - F(t)| (s_{i+1} - s_i).
TEST(ThresholdEstimate, HandComputedCases) {
    struct Case {
        std::vector<double> strengths;
        double threshold;
    } cases[] = {
        {{}, 0},                   // no strengths
        {{1}, 0},                  // L(1) = 1, not below the starting n = 1
        {{1, 1}, 1},               // L(1) = 1 < 2
        {{0.5}, 0.5},              // L = 0.5 < 1
        // F = .25, .75, 1: L = .3125, .3125 (a tie keeps the first), .5625
        {{0.5, 1, 0.25, 0.5}, 0.25},
        // F = .25, .5, 1: L = .21875, .09375, .59375
        {{1, 0.125, 1, 0.25}, 0.25},
    };
    for (const Case& c : cases) EXPECT_EQ(estimateThreshold(c.strengths), c.threshold) << c.strengths.size();
}

// (key, strength, direction) of every share, in key order.
std::vector<std::tuple<std::string, double, double>> listed(const std::vector<EdgeShare>& shares) {
    std::vector<std::tuple<std::string, double, double>> out;
    for (const EdgeShare& s : shares) out.emplace_back(s.key, s.strength, s.direction);
    return out;
}

// A bootstrap network counts over its equivalence class: the chain a -> b -> c
// stands for three networks (a -> b in one of them, b -> c in two), the
// v-structure a -> b <- c for itself alone.
TEST(EdgeShares, TheEquivalenceClassOfABootstrapNetwork) {
    struct Case {
        Edges edges;
        std::vector<std::tuple<std::string, double, double>> shares;
    } cases[] = {
        {{{"a", "b"}, {"b", "c"}}, {{"a\tb", 1, 1.0 / 3}, {"b\tc", 1, 2.0 / 3}}},
        {{{"a", "b"}, {"c", "b"}}, {{"a\tb", 1, 1}, {"b\tc", 1, 0}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        AllNodeData store;
        addVariables(store, {"a", "b", "c"});
        auto network = makeNetwork(store, c.edges);
        const auto shares = listed(classEdgeShares(*network, "", false));
        ASSERT_EQ(shares.size(), c.shares.size()) << c.edges.size();
        for (size_t k = 0; k < shares.size(); ++k) {
            EXPECT_EQ(std::get<0>(shares[k]), std::get<0>(c.shares[k]));
            EXPECT_DOUBLE_EQ(std::get<1>(shares[k]), std::get<1>(c.shares[k])) << std::get<0>(shares[k]);
            EXPECT_DOUBLE_EQ(std::get<2>(shares[k]), std::get<2>(c.shares[k])) << std::get<0>(shares[k]);
        }
    }
}

// Weighted, the edge a - b counts in both networks of its class with its
// chi-square significance there. With the counts 12, 8 / 8, 12 the
// likelihood ratio statistic either way is G = 2 (24 ln 1.2 + 16 ln 0.8) on
// one degree of freedom, whose distribution function is erf(sqrt(G / 2)).
// The network is a copy, as bootstrapping makes: variables "T-a" and "T-b"
// that show as a and b.
TEST(EdgeShares, WeightedByTheSignificanceInEachEquivalentNetwork) {
    TestStore t;
    std::vector<std::string> a, b;
    for (auto [x, y, copies] : {std::tuple{"x", "x", 12}, {"x", "y", 8}, {"y", "x", 8}, {"y", "y", 12}})
        for (int k = 0; k < copies; ++k) {
            a.emplace_back(x);
            b.emplace_back(y);
        }
    t.discrete("T-a", 1, a);
    t.discrete("T-b", 1, b);
    auto network = t.networkOf({"T-a", "T-b"});
    for (auto& [id, node] : network->nodes) node->displayName = node->name.substr(2);
    network->setEdgeTypes({});
    network->addEdgeByName("T-a", "T-b");
    network->buildExcludedIndividuals();
    const double g = 2 * (24 * std::log(1.2) + 16 * std::log(0.8));
    const auto shares = listed(classEdgeShares(*network, "T-", true));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(std::get<0>(shares[0]), "a\tb");
    EXPECT_NEAR(std::get<1>(shares[0]), std::erf(std::sqrt(g / 2)), 1e-12);
    EXPECT_DOUBLE_EQ(std::get<2>(shares[0]), 0.5);
}

EdgeShare share(const std::string& a, const std::string& b, double strength, double direction) {
    return EdgeShare{edgeKey(a, b), strength, direction};
}

struct AverageFixture {
    AllNodeData store;
    std::unique_ptr<NetworkBNLearn> network;
    AverageFixture() {
        addVariables(store, {"a", "b", "c", "d"});
        network = makeNetwork(store, {{"a", "d"}});
    }
};

TEST(EdgeTotals, BootstrapSumsOrderRowsAndAverageNetwork) {
    EXPECT_EQ(edgeKey("b", "a"), "a\tb");
    EXPECT_TRUE(isForward("a", "b"));
    EdgeTotals totals;
    totals.addNetwork({share("a", "b", 1, 1), share("b", "c", 0.5, 0.25)});
    totals.addNetwork({share("a", "b", 1, 0), share("c", "d", 1, 0.5)});
    totals.addNetwork({share("a", "b", 1, 1), share("b", "c", 1, 0)});
    totals.addNetwork({share("c", "d", 1, 1)});
    totals.finishBootstraps(4);
    // a-b: strength 3/4, direction 2/3; b-c: 1.5/4, 0.25/2; c-d: 2/4, 1.5/2.
    EXPECT_EQ(totals.totals().at("a\tb").strength, 0.75);
    EXPECT_EQ(totals.totals().at("a\tb").direction, 2.0 / 3);
    EXPECT_EQ(totals.networkCounts().at("b\tc"), 2u);

    AverageFixture f;
    ScratchDir dir;
    const std::vector<double> strengths = totals.writeAverageNetworkFile(dir.file("ave.dat"), *f.network, true);
    EXPECT_EQ(strengths, (std::vector<double>{0.75, 0.5, 0.375}));
    // A direction below 0.5 swaps the row's nodes: b -> c at 0.125 is c -> b at 0.875.
    EXPECT_EQ(dir.read("ave.dat"),
              "from\ttype1\tto\ttype2\tstrength\tdirection\n"
              "a\tc\tb\tc\t0.75\t0.666667\n"
              "c\tc\td\tc\t0.5\t0.75\n"
              "c\tc\tb\tc\t0.375\t0.875\n");

    // Above 0.375 only; the network's own edge goes.
    totals.buildAverageNetwork(*f.network, 0.375, true);
    EXPECT_EQ(f.network->getStructureString(0), "[a][c][b|a][d|c]");
}

TEST(EdgeTotals, EqualStrengthsInDescendingKeyOrder) {
    EdgeTotals totals;
    totals.addNetwork({share("a", "b", 1, 1), share("a", "c", 1, 1), share("b", "d", 1, 1)});
    totals.finishBootstraps(1);
    AverageFixture f;
    ScratchDir dir;
    totals.writeAverageNetworkFile(dir.file("ave.dat"), *f.network, true);
    EXPECT_EQ(dir.read("ave.dat"),
              "from\ttype1\tto\ttype2\tstrength\tdirection\n"
              "b\tc\td\tc\t1\t1\n"
              "a\tc\tc\tc\t1\t1\n"
              "a\tc\tb\tc\t1\t1\n");
}

// Score method: forward weight on the first value, backward on the second;
// a pair every network of which weighs 0 gets direction 0.5, not 0/0.
TEST(EdgeTotals, WeightsAndPairsOfNoWeight) {
    EdgeTotals totals;
    totals.addNetwork({share("a", "b", 0.75, 0), share("c", "d", 0, 0)});
    totals.addNetwork({share("a", "b", 0, 0.25)});
    totals.finishWeights(2);
    EXPECT_EQ(totals.totals().at("a\tb").strength, 0.5);
    EXPECT_EQ(totals.totals().at("a\tb").direction, 0.75);
    EXPECT_EQ(totals.totals().at("c\td").strength, 0);
    EXPECT_EQ(totals.totals().at("c\td").direction, 0.5);

    // No network of any weight (every score not finite): strengths 0, not 0/0.
    EdgeTotals none;
    none.addNetwork({share("a", "b", 0, 0)});
    none.finishWeights(0);
    EXPECT_EQ(none.totals().at("a\tb").strength, 0);
    EXPECT_EQ(none.totals().at("a\tb").direction, 0.5);
}

TEST(AverageNetworkRCode, PiecesInOrderWithTheThresholdAndFileNames) {
    const std::string code = averageNetworkRCode(0.25, "out/ave.dat", "out/plot");
    EXPECT_EQ(code.rfind("#threshold, an arc must be greater than the threshold to be plotted\nthreshold<-0.25\n"
                         "plotThresholdEst<-TRUE\n\n#load igraph library, ",
                         0),
              0u);
    for (const char* piece : {
             "library(igraph)\n\n#load average network graph\n"
             "aveGraph<-read.table(\"out/ave.dat\", header=TRUE, stringsAsFactors=FALSE)\n\n",
             "png(filename=\"out/plot-thresholdEst.png\", width=600, height=600)\n",
             "edges<-edges[edges$strength > threshold,]\n\n",
             "png(filename=\"out/plot.png\", width=800, height=800)\n\n",
             "edge.label = edge.labels, edge.label.cex=1.5, edge.label.color=\"red\")\n\n#finish png file\ndev.off()\n\n",
         })
        EXPECT_NE(code.find(piece), std::string::npos) << piece;
    EXPECT_EQ(code.substr(code.size() - 11), "dev.off()\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
