// Analysis copies: new variables or the source's own, display names, parents,
// fitted models, levels, factors, constraints, edge probabilities, nodes
// without data, and the mirror a worker thread works on.

#include <gtest/gtest.h>

#include <cmath>

#include "analyses/network_copy.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "network/network_test_store.hpp"
#include "nodes/no_data_node.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/network_copies.hpp"

namespace tarnwick::testing {
namespace {

// d (discrete, input 1) -> x -> y (continuous, input 2), 6 individuals.
struct Study {
    TestStore t;
    // Borrowed pointer: once the constructor has run, the context owns the network and this stays
    // valid only as long as the context keeps it.
    Network* source = nullptr;
    Study() {
        t.discrete("d", 1, {"a", "b", "a", "b", "a", "a"});
        t.cts("x", 2, {1.0, 2.5, 1.5, 3.0, 0.5, 1.0});
        t.cts("y", 2, {2.0, 5.5, 3.5, 6.0, 1.5, 2.5});
        auto n = t.networkOf({"d", "x", "y"});
        n->setEdgeTypes({});
        n->addEdgeByName("d", "x");
        n->addEdgeByName("x", "y");
        // Taken before the move empties n. The move hands over ownership and leaves the network
        // where it is in memory, so the pointer still holds afterwards.
        source = n.get();
        t.context->addNetwork("source", std::move(n));
    }
    AllNodeData& store() { return t.store(); }
    unsigned id(const std::string& name) { return store().getDataNumber(name); }
};

TEST(NetworkCopy, WithNewDataOwnsPrefixedVariablesAndReadsLikeTheSource) {
    Study s;
    // The constraints are set before copying and name the source's variables by number. The copy
    // has to translate both ends of each pair to its own T- variables, which the checks further
    // down look up by name.
    s.source->constraints.blacklistEdges.insert({s.id("y"), s.id("d")});
    s.source->constraints.whitelistEdges.insert({s.id("d"), s.id("y")});
    s.source->constraints.edgeProbabilities[{s.id("x"), s.id("y")}] = 0.8;
    // Read after d -> y was whitelisted but before the copy exists. It still shows y with x as its
    // only parent, so an entry in the whitelist adds no edge by itself; in the copy the edge does
    // appear.
    const std::string before = s.source->getStructureString(0);

    Network& copy = makeNetworkCopy(*s.t.context, *s.source, "T", true);
    EXPECT_EQ(s.t.context->getNetwork("T"), &copy);
    for (const char* name : {"T-d", "T-x", "T-y"}) {
        ASSERT_NE(s.store().findDataNumber(name), 0u) << name;
        // New variables start without values, although the levels and fitted models checked below
        // are already there.
        EXPECT_EQ(s.store().getDataByName(name)->getNumberOfValues(), 0u) << name;
    }
    EXPECT_EQ(s.store().getDataByName("T-d")->dataInputNumber, 1u);
    EXPECT_EQ(s.store().getDataByName("T-y")->dataInputNumber, 2u);
    // The source keeps its data; the copy displays the source's names.
    EXPECT_EQ(s.store().getDataByName("x")->getNumberOfValues(), 6u);
    EXPECT_EQ(copy.getNode(s.id("T-x"))->getDisplayName(), "x");
    // Parents, and the whitelisted edge the constraints put in.
    EXPECT_EQ(copy.getStructureString(0), "[d][x|d][y|d:x]");
    EXPECT_EQ(before, "[d][x|d][y|x]");
    EXPECT_TRUE(copy.constraints.blacklistEdges.count({s.id("T-y"), s.id("T-d")}));
    EXPECT_TRUE(copy.constraints.whitelistEdges.count({s.id("T-d"), s.id("T-y")}));
    EXPECT_EQ(copy.constraints.edgeProbabilities.at({s.id("T-x"), s.id("T-y")}), 0.8);
    EXPECT_EQ(copy.constraints.allowedEdgeTypes, s.source->constraints.allowedEdgeTypes);

    // Levels and fitted models come across: counts of d, the regression of x on d.
    EXPECT_EQ(copy.getNode(s.id("T-d"))->getLevelCodes(), (std::map<std::string, unsigned>{{"a", 1}, {"b", 2}}));
    // d holds a, b, a, b, a, a, with a coded 1 and b coded 2. Without parents the key is just the
    // level code, so the counts are 1 -> 4 and 2 -> 2. They must come from the source, as T-d has
    // no values to count.
    auto& sourceD = static_cast<DiscreteBNLearnNode&>(*s.source->getNode(s.id("d")));
    auto& copyD = static_cast<DiscreteBNLearnNode&>(*copy.getNode(s.id("T-d")));
    EXPECT_EQ(copyD.configurationCounts(), (CountsByConfiguration{{1, 4}, {2, 2}}));
    EXPECT_EQ(copyD.configurationCounts(), sourceD.configurationCounts());
    // In the copy y has gained the parent d through the whitelist, yet its regression is the one
    // fitted in the source: the same number of records, with x as the single coefficient. The
    // coefficient's key must change from the number of x to that of T-x, while its value stays the
    // same.
    auto& sourceY = static_cast<CtsBNLearnNode&>(*s.source->getNode(s.id("y")));
    auto& copyY = static_cast<CtsBNLearnNode&>(*copy.getNode(s.id("T-y")));
    ASSERT_EQ(copyY.parameters.size(), sourceY.parameters.size());
    const RegressionParameters& a = *sourceY.parameters.begin()->second;
    const RegressionParameters& b = *copyY.parameters.begin()->second;
    EXPECT_EQ(a.intercept, b.intercept);
    EXPECT_EQ(a.variance, b.variance);
    ASSERT_EQ(b.coefficients.size(), 1u);
    EXPECT_EQ(b.coefficients.begin()->first, s.id("T-x"));
    EXPECT_EQ(b.coefficients.begin()->second, a.coefficients.at(s.id("x")));

    // Removing the copy also takes its three T- variables out of the store, which leaves the
    // source's three.
    removeNetworkCopy(*s.t.context, "T");
    EXPECT_FALSE(s.t.context->hasNetwork("T"));
    EXPECT_EQ(s.store().size(), 3u);
}

TEST(NetworkCopy, WithoutNewDataSharesAndClearsTheSourceVariables) {
    Study s;
    Network& copy = makeNetworkCopy(*s.t.context, *s.source, "U", false);
    EXPECT_EQ(s.store().size(), 3u);
    // Both networks point at the same data object here, so clearing it for the copy empties the
    // source's variable as well. A caller that still needs the values must ask for new data
    // instead.
    EXPECT_EQ(copy.getNode(s.id("x"))->getData(), s.source->getNode(s.id("x"))->getData());
    EXPECT_EQ(s.store().getDataByName("x")->getNumberOfValues(), 0u);
    EXPECT_EQ(copy.getStructureString(0), "[d][x|d][y|x]");
}

TEST(NetworkCopy, RegisteringUnderANameInUseIsFatal) {
    quietProcess();
    Study s;
    // Study has already registered a network called "source", so the name clashes even though the
    // variables would be new ones.
    EXPECT_FATAL(makeNetworkCopy(*s.t.context, *s.source, "source", true), "Attempt to add network \"source\" twice");
}

TEST(NetworkCopy, FactorsStayFactors) {
    TestStore t;
    t.cts("x", 1, {1, 2, 3});
    t.factor("g", 1, {"m", "n"});
    auto n = t.networkOf({"x", "g"});
    n->setEdgeTypes({});
    n->addEdgeByName("g", "x");
    Network* source = n.get();
    t.context->addNetwork("source", std::move(n));
    Network& copy = makeNetworkCopy(*t.context, *source, "T", true);
    // The prefix goes in front of the whole variable name, so the level node "g m" becomes "T-g m"
    // and the group has to be found again under the new names.
    const unsigned main = t.store().getDataNumber("T-g");
    EXPECT_EQ(t.store().factorGroup(main).size(), 2u);
    EXPECT_TRUE(copy.getNode(main)->isFactor());
    EXPECT_TRUE(copy.getNode(t.store().getDataNumber("T-g m"))->isFactorLevel());
    EXPECT_EQ(copy.getStructureString(0), "[g][x|g]");
    // The edge out of the factor brings its level nodes as parents.
    EXPECT_EQ(copy.getNode(t.store().getDataNumber("T-x"))->parents.size(), 3u);
}

TEST(NetworkCopy, NodesWithoutDataGetVariablesOfTheirKindAndDefaults) {
    TestStore t;
    auto n = t.bnlearn();
    // The node text carries the kind and, for z, the number of levels. No variable in the store
    // supplies them, so the copy has to take them from the nodes.
    n->addNode("z|dis|4");
    n->addNode("w|cts");
    n->setEdgeTypes({});
    n->addEdgeByName("z", "w");
    Network* source = n.get();
    t.context->addNetwork("source", std::move(n));
    // Without new data the names get no prefix, so the copy's variables are looked up as plain z
    // and w.
    Network& copy = makeNetworkCopy(*t.context, *source, "S", false);
    const unsigned z = t.store().getDataNumber("z"), w = t.store().getDataNumber("w");
    ASSERT_EQ(t.store().getData(z)->dataType, DataType::Discrete);
    ASSERT_EQ(t.store().getData(w)->dataType, DataType::Continuous);
    EXPECT_EQ(copy.getNode(z)->getSimulationLevels(), 4u);
    auto& discrete = static_cast<DiscreteBNLearnNode&>(*copy.getNode(z));
    EXPECT_EQ(discrete.getNumberOfLevels(), 4u);
    // z has no parents and so needs one default distribution. w has z as its parent and needs a
    // regression for each of the 4 levels of z, hence 4 described configurations below.
    EXPECT_EQ(discrete.cumulativeProbabilities().size(), 1u);
    EXPECT_EQ(static_cast<CtsBNLearnNode&>(*copy.getNode(w)).describedConfigurations(), 4u);
    EXPECT_EQ(copy.getStructureString(0), "[z][w|z]");
    // The source's nodes without data keep valid variables.
    EXPECT_EQ(source->getNode(z)->getData()->dataType, DataType::NoData);
    EXPECT_EQ(source->getNode(z)->getData()->name, "z");
}

TEST(NetworkCopy, MirrorHasTheSameNumbersNamesAndRules) {
    Study s;
    s.source->constraints.whitelistEdges.insert({s.id("d"), s.id("y")});
    s.source->constraints.edgeProbabilities[{s.id("x"), s.id("y")}] = 0.8;
    Network& copy = makeNetworkCopy(*s.t.context, *s.source, "T", true);
    // Set on the copy after it was made, so the mirror can get it only from the copy and not from
    // the source.
    copy.suppressZeroVarianceWarning = true;
    // The mirror gets a store of its own, declared before the mirror so that it is destroyed after
    // the network that refers to it.
    AllNodeData mirrorStore;
    std::unique_ptr<Network> mirror = mirrorNetwork(copy, mirrorStore);
    EXPECT_EQ(mirrorStore.size(), 3u);
    for (const auto& [id, node] : copy.nodes) {
        // Numbers must agree between the stores, since edges, constraints and coefficients are
        // keyed by them and results could not be carried back otherwise.
        ASSERT_NE(mirror->findNode(id), nullptr);
        EXPECT_EQ(mirror->getNode(id)->name, node->name);
        EXPECT_EQ(mirror->getNode(id)->getDisplayName(), node->getDisplayName());
        // Same number and name but a different data object, so values written through the mirror
        // do not reach the copy.
        EXPECT_NE(mirror->getNode(id)->getData(), node->getData());
    }
    EXPECT_EQ(mirror->getStructureString(0), copy.getStructureString(0));
    EXPECT_EQ(mirror->kind(), copy.kind());
    EXPECT_EQ(mirror->constraints.whitelistEdges, copy.constraints.whitelistEdges);
    // Asserted first so that the comparison below cannot succeed on two empty maps.
    ASSERT_EQ(mirror->constraints.edgeProbabilities.size(), 1u);
    EXPECT_EQ(mirror->constraints.edgeProbabilities, copy.constraints.edgeProbabilities);
    EXPECT_EQ(mirror->getNode(s.id("T-d"))->getLevelCodes(), copy.getNode(s.id("T-d"))->getLevelCodes());
    EXPECT_TRUE(mirror->suppressZeroVarianceWarning);
}

}  // namespace
}  // namespace tarnwick::testing
