// The context's registry of networks, the previous network and the network
// built from all loaded data.

#include <gtest/gtest.h>

#include <set>
#include <typeinfo>

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "network/network_test_store.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::TestStore;

// Covers how a TaskContext makes and keeps networks. createNetworkFromData returns an edgeless
// network of the loaded variables to the caller, while addNetwork hands one to the context under a
// unique name until removeNetwork gives it back. getPreviousNetwork returns the latest network
// added or, when there is none, a default network that it builds on first demand and then keeps.
// Networks built from data take the context's score code, so that has to be set beforehand. The
// string here is the rule printed above and below the default network's summary.
const std::string kSep = "--------------------------------------------------\n";

TEST(NetworkFromData, EveryVariableNoEdgesAndTheContextsScore) {
    quietProcess();
    TestStore t;
    t.cts("b", 1);
    t.discrete("a", 2);
    t.factor("f", 3, {"u"});
    t.context->scoreCode = ScoreType::AIC;
    std::unique_ptr<Network> net = t.context->createNetworkFromData();
    EXPECT_EQ(net->getNetworkType(), "bnlearn");
    EXPECT_EQ(net->scoreType, ScoreType::AIC);
    EXPECT_EQ(net->scoreFix, ScoreFix::None);
    EXPECT_EQ(net->imaginarySampleSize, 12.0);
    // Three calls give four nodes, because the factor is stored as a main variable and one more
    // for its further level "u".
    EXPECT_EQ(net->nodes.size(), 4u);
    EXPECT_EQ(net->countNodesAndEdges().edges, 0u);
    // Of the nine ordered pairs of the three inputs, only {1, 2} and {3, 2} are missing: input 2
    // is discrete and may not have continuous or factor parents.
    EXPECT_EQ(net->constraints.allowedEdgeTypes, (std::set<NodePair>{{2, 1}, {2, 2}, {2, 3}, {1, 1}, {1, 3}, {3, 1}, {3, 3}}));
}

// Beyond a few thousand variables the nodes are made on the threads; the
// network must be the one made node by node, whatever the thread count: the
// same nodes of the same classes by id, the same discrete and continuous
// lists, the SNPs' no-parent rule and the look-ups by id.
TEST(NetworkFromData, TheNetworkOfNodeByNodeOnAnyNumberOfThreads) {
    quietProcess();
    TestStore t;
    std::set<unsigned> snps;
    for (int i = 1; i <= 10000; ++i) {
        const std::string name = cat("v", i);
        // The first matching branch wins, so 7091 = 7 x 1013 becomes continuous and not a factor.
        // The mix puts different kinds of variable next to each other throughout the range that
        // the threads share.
        if (i % 7 == 0) {
            t.cts(name, 2);
        } else if (i % 1013 == 0) {
            t.factor(name, 3, {"u", "w"});
        } else if (i % 2999 == 0) {
            t.store().addData(std::make_unique<NoData>(name));
        } else {
            // The number is taken from the store and not from i, because a factor adds more than
            // one variable and shifts the numbers after it.
            const unsigned number = t.discrete(name, 1);
            // Multiples of 5 stay ordinary discrete variables, so a no-parent rule applied to
            // every discrete node would be noticed.
            if (i % 5 != 0) {
                t.store().getData(number)->isSnp = true;
                snps.insert(number);
            }
        }
    }
    // Turns a network into text so that two can be compared with one string comparison. Pointers
    // enter only as the result of a comparison with findNode, since the addresses themselves
    // differ between networks. typeid is applied to the reference n to get the node's own class.
    auto describe = [&](const Network& net) {
        std::string text;
        for (const auto& [id, node] : net.nodes) {
            const Node& n = *node;
            text += cat(id, " ", n.nodeId, " ", n.name, " ", typeid(n).name(), " ", n.isDiscrete, n.isFactor(),
                        n.isFactorLevel(), net.findNode(id) == &n, "\n");
        }
        for (const auto& [id, node] : net.discreteNodes) text += cat("d", id, node == net.findNode(id), " ");
        for (const auto& [id, node] : net.continuousNodes) text += cat("c", id, node == net.findNode(id), " ");
        return text;
    };
    // The reference network is built one variable at a time, without createNetworkFromData.
    auto byNode = t.bnlearn();
    for (const auto& [number, data] : t.store().all()) byNode->addNodeForData(number);
    const std::string expected = describe(*byNode);
    ASSERT_EQ(byNode->nodes.size(), t.store().all().size());
    for (const char* threads : {"1", "3", "0"}) {
        setThreadsOption(*parseThreadsValue(threads));
        std::unique_ptr<Network> net = t.context->createNetworkFromData();
        // The option outlasts the loop body, so it is set back as soon as the network is built,
        // before a check can fail.
        setThreadsOption(1);
        EXPECT_EQ(describe(*net), expected) << threads;
        // The constraints are not part of the described text, so the SNPs' rule is compared on its
        // own.
        EXPECT_EQ(net->constraints.noParentNodes, snps) << threads;
    }
}

TEST(NetworkFromData, NeedsLoadedValues) {
    quietProcess();
    TaskContext empty;
    EXPECT_FATAL(empty.createNetworkFromData(), "No data loaded to create a network!");
    TestStore t;
    // A variable without values counts as no data, and the request for the previous network fails
    // with the same message because it has to build the default one.
    t.cts("a", 1, {});
    std::string name;
    EXPECT_FATAL(t.context->getPreviousNetwork(name), "No data loaded to create a network!");
}

TEST(PreviousNetwork, TheDefaultNetworkIsBuiltOnceWithItsSummary) {
    quietProcess();
    TestStore t;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second individual misses y. It is left out at both nodes, although x has a value for it,
    // which gives the summary's 2 data and 1 missing.
    t.cts("y", 1, {1, nan, 3});
    t.discrete("x", 2, {"u", "v", "u"});
    std::string name;
    Network* net = t.context->getPreviousNetwork(name);
    EXPECT_EQ(name, "defaultNetwork");
    EXPECT_EQ(processState().logBuffer, kSep +
                                            "Loading defaultNetwork network\n"
                                            "Network type: bnlearn\n"
                                            "Network score type: BIC\n"
                                            "Total number of nodes: 2 (Discrete: 1 | Factor: 0 | Continuous: 1)\n"
                                            "Total number of edges: 0\n"
                                            "Network Structure: [x][y]\n"
                                            "Total data at each node: 2\n"
                                            "Missing data at each node: 1\n" +
                                            kSep);
    // The summary's list of excluded individuals stays the network's, which its nodes use.
    ASSERT_NE(net->getNode(1)->excludedIndividuals, nullptr);
    EXPECT_EQ(net->getNode(1)->excludedIndividuals, net->excludedIndividuals());
    // The index counts from zero, so [1] is the second individual.
    EXPECT_TRUE((*net->getNode(1)->excludedIndividuals)[1]);

    // Emptied so that the next call can be seen to print nothing: the default network already
    // exists and is returned as it is.
    processState().logBuffer.clear();
    std::string again;
    EXPECT_EQ(t.context->getPreviousNetwork(again), net);
    EXPECT_EQ(again, "defaultNetwork");
    EXPECT_EQ(processState().logBuffer, "");

    // A network added later becomes the previous one; removing it brings the
    // default network back.
    t.context->addNetwork("mine", t.bnlearn());
    std::string latest;
    Network* mine = t.context->getPreviousNetwork(latest);
    EXPECT_EQ(latest, "mine");
    EXPECT_EQ(mine, t.context->getNetwork("mine"));
    // Ownership passes to the caller here, which keeps the object alive for the comparison with
    // the plain pointer below.
    std::unique_ptr<Network> removed = t.context->removeNetwork("mine");
    EXPECT_EQ(removed.get(), mine);
    // The same pointer as at the start: the default network was kept while "mine" was the latest,
    // not built again.
    EXPECT_EQ(t.context->getPreviousNetwork(latest), net);
    EXPECT_EQ(latest, "defaultNetwork");
}

TEST(PreviousNetwork, TheDefaultNetworkTakesTheScoreSetBeforeIt) {
    quietProcess();
    TestStore t;
    t.cts("a", 1);
    // Set before the first request, because the default network is built once and takes the score
    // code at that moment.
    t.context->scoreCode = ScoreType::LogLike;
    std::string name;
    Network* net = t.context->getPreviousNetwork(name);
    EXPECT_EQ(net->getScoreTypeName(), "log likelihood");
    EXPECT_NE(processState().logBuffer.find("Network score type: log likelihood\n"), std::string::npos);
    // Never "Imaginary sample size: ": the default network is neither deal nor bayes.
    EXPECT_EQ(processState().logBuffer.find("Imaginary"), std::string::npos);
}

TEST(NetworkRegistry, NamesAreUniqueAndMustExist) {
    quietProcess();
    TestStore t;
    t.context->addNetwork("n", t.bnlearn());
    EXPECT_TRUE(t.context->hasNetwork("n"));
    EXPECT_FATAL(t.context->addNetwork("n", t.bnlearn()), "Attempt to add network \"n\" twice!\n");
    // Removing or fetching an unknown name stops the run instead of returning null; hasNetwork is
    // the way to ask first.
    EXPECT_FATAL(t.context->removeNetwork("m"),
                 "Attempt to remove network \"m\" that does not exist!\n");
    EXPECT_FATAL(t.context->getNetwork("m"),
                 "Attempt to access network \"m\", which does not exist!\n");
}

}  // namespace
}  // namespace tarnwick
