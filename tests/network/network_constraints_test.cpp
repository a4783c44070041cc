// Which edges a network may have: edge types, white and black lists,
// nodes without parents or children, and edge probabilities.

#include <gtest/gtest.h>

#include "frame/output.hpp"
#include "network/network_test_store.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::TestStore;

// Discrete d1 and d2 (ids 1, 2) from data input 1, continuous c1 and c2
// (ids 3, 4) from data input 2.
struct MixedNetwork {
    // Checks which edges canHaveEdge allows, how applyWhiteAndBlackLists changes or rejects a
    // network, which probability an edge gets, and how constraints are copied. Most tests start
    // from this network, whose edge types are set after its nodes are added; without edge types it
    // would allow no edge. Edges are pairs of node ids, parent first, while edge types are pairs
    // of data input numbers, so {1, 2} may mean d1 -> d2 or discrete to continuous. The store is
    // declared before the network and therefore outlives it.
    MixedNetwork() {
        t.discrete("d1", 1);
        t.discrete("d2", 1);
        t.cts("c1", 2);
        t.cts("c2", 2);
        net = t.networkOf({"d1", "d2", "c1", "c2"});
        net->setEdgeTypes({});
    }
    TestStore t;
    std::unique_ptr<NetworkBNLearn> net;
};

TEST(EdgeTypes, ContinuousMayNotPointToDiscrete) {
    MixedNetwork m;
    // Of the four pairs of inputs 1 and 2 only {2, 1} is absent, the one from continuous to
    // discrete.
    EXPECT_EQ(m.net->constraints.allowedEdgeTypes, (std::set<NodePair>{{1, 1}, {1, 2}, {2, 2}}));
    EXPECT_TRUE(m.net->canHaveEdge(1, 3));
    EXPECT_FALSE(m.net->canHaveEdge(3, 1));
    EXPECT_TRUE(m.net->canHaveEdge(1, 2));
    EXPECT_TRUE(m.net->canHaveEdge(3, 4));

    // Blacklisting (1, 1) forbids every edge between the discrete variables.
    m.net->setEdgeTypes({{1, 1}, {7, 7}});
    // The pair {7, 7} matches no data input here and has no effect.
    EXPECT_EQ(m.net->constraints.allowedEdgeTypes, (std::set<NodePair>{{1, 2}, {2, 2}}));
    EXPECT_FALSE(m.net->canHaveEdge(1, 2));
    EXPECT_FALSE(m.net->canHaveEdge(2, 1));
    EXPECT_TRUE(m.net->canHaveEdge(2, 4));

    // A network without edge types allows no edge at all.
    auto bare = m.t.networkOf({"c1", "c2"});
    EXPECT_FALSE(bare->canHaveEdge(3, 4));
}

TEST(EdgeTypes, NodesWithoutDataCountAsContinuousAndSnpsGetNoParents) {
    TestStore t;
    t.discrete("d", 1);
    unsigned snp = t.discrete("s", 3);
    // Must be set before setEdgeTypes runs, since that call puts the SNPs among the nodes without
    // parents.
    t.store().getData(snp)->isSnp = true;
    auto net = t.networkOf({"d", "s", "x|cts"});
    // Three inputs make nine pairs. {0, 1} and {0, 3} would lead from continuous to discrete,
    // which leaves seven.
    net->setEdgeTypes({});
    // Inputs: discrete 1 and 3, continuous (the node without data) 0.
    EXPECT_EQ(net->constraints.allowedEdgeTypes, (std::set<NodePair>{{0, 0}, {1, 0}, {1, 1}, {1, 3}, {3, 0}, {3, 1}, {3, 3}}));
    EXPECT_EQ(net->constraints.noParentNodes, (std::set<unsigned>{snp}));
    // The type {1, 3} is allowed, so it is the entry in noParentNodes that forbids this edge.
    EXPECT_FALSE(net->canHaveEdge(1, snp));
    EXPECT_TRUE(net->canHaveEdge(snp, 1));
    // A whitelisted edge may still give the SNP a parent.
    net->constraints.whitelistEdges.insert({1, snp});
    EXPECT_TRUE(net->canHaveEdge(1, snp));
}

TEST(CanHaveEdge, EachRule) {
    MixedNetwork m;
    Network& n = *m.net;
    EXPECT_FALSE(n.canHaveEdge(3, 3));

    // The rules are tried one at a time, and the lists are cleared in between so that an earlier
    // entry cannot decide a later check. A blacklist entry covers one direction only, so 4 -> 3
    // stays possible.
    n.constraints.blacklistEdges.insert({3, 4});
    EXPECT_FALSE(n.canHaveEdge(3, 4));
    EXPECT_TRUE(n.canHaveEdge(4, 3));
    n.constraints.blacklistEdges.clear();

    n.addNoChildNode("c1");
    EXPECT_FALSE(n.canHaveEdge(3, 4));
    EXPECT_TRUE(n.canHaveEdge(1, 3));
    // A whitelisted edge is allowed even out of a node that may have no children.
    n.constraints.whitelistEdges.insert({3, 4});
    EXPECT_TRUE(n.canHaveEdge(3, 4));
    n.constraints.whitelistEdges.clear();
    n.constraints.noChildNodes.clear();

    // Both the continuous c1 and the discrete d1 are refused as parents of c2, while c2 may still
    // be a parent itself.
    n.addNoParentNode("c2");
    EXPECT_FALSE(n.canHaveEdge(3, 4));
    EXPECT_FALSE(n.canHaveEdge(1, 4));
    EXPECT_TRUE(n.canHaveEdge(4, 3));
    n.constraints.whitelistEdges.insert({1, 4});
    EXPECT_TRUE(n.canHaveEdge(1, 4));

    // A blacklisted edge stays forbidden even when whitelisted.
    n.constraints.blacklistEdges.insert({1, 4});
    EXPECT_FALSE(n.canHaveEdge(1, 4));
}

TEST(CanHaveEdge, FactorsTakeNoParentsAndLevelsNoEdges) {
    quietProcess();
    TestStore t;
    unsigned f = t.factor("f", 1, {"u"});   // 1, level 2
    unsigned c = t.cts("c", 1);              // 3
    auto net = t.networkOf({"f", "c"});
    net->setEdgeTypes({});
    EXPECT_TRUE(net->canHaveEdge(f, c));
    EXPECT_FALSE(net->canHaveEdge(c, f));
    // A level node follows its factor and may not be given an edge by itself, in either direction.
    EXPECT_FALSE(net->canHaveEdge(2, c));
    EXPECT_FALSE(net->canHaveEdge(c, 2));
    net->addEdge(f, c);
    EXPECT_TRUE(net->isValid());   // the level node's edge is not judged on its own
    // addEdge does not ask canHaveEdge, so a forbidden edge can get into the network. isValid
    // finds it afterwards, and calculateScore refuses to go on.
    net->addEdge(c, f);
    EXPECT_FALSE(net->isValid());
    EXPECT_FATAL(net->calculateScore(), "Attempt to evaluate an invalid network!\n\\[");
    // Id 9 belongs to no variable, so the message has no name to show.
    EXPECT_FATAL(net->canHaveEdge(c, 9), "Attempt to get network node but no such node exists!");
}

TEST(WhiteAndBlackLists, WhitelistedEdgesReplaceTheirReverse) {
    MixedNetwork m;
    Network& n = *m.net;
    n.addEdge(4, 3);   // c2 -> c1 from the network file
    n.constraints.whitelistEdges.insert({3, 4});
    n.applyWhiteAndBlackLists();
    EXPECT_TRUE(n.hasEdge(3, 4));
    EXPECT_FALSE(n.hasEdge(4, 3));

    // Both directions whitelisted: the edge the network holds stays.
    MixedNetwork both;
    both.net->addEdge(4, 3);
    // Each edge is the reverse of the other, so replacing reverses blindly would turn the held
    // edge round. Since one of the two is already there, nothing changes.
    both.net->constraints.whitelistEdges = {{3, 4}, {4, 3}};
    both.net->applyWhiteAndBlackLists();
    EXPECT_TRUE(both.net->hasEdge(4, 3));
    EXPECT_FALSE(both.net->hasEdge(3, 4));

    // Blacklisted edges go.
    MixedNetwork black;
    black.net->addEdge(1, 3);
    black.net->addEdge(1, 2);
    black.net->constraints.blacklistEdges.insert({1, 3});
    black.net->applyWhiteAndBlackLists();
    EXPECT_FALSE(black.net->hasEdge(1, 3));
    EXPECT_TRUE(black.net->hasEdge(1, 2));
}

TEST(WhiteAndBlackLists, NodesAreAddedAndRemoved) {
    TestStore t;
    t.cts("a", 1);
    t.cts("b", 1);
    t.cts("c", 1);
    auto net = t.networkOf({"a", "b"});
    net->addEdgeByName("a", "b");
    net->setEdgeTypes({});
    // c is in the store but not yet in the network. The two list calls only record the names;
    // applying the lists adds c and removes a.
    net->addWhitelistNode("c");
    net->addBlacklistNode("a");
    net->applyWhiteAndBlackLists();
    EXPECT_FALSE(net->hasNode("a"));
    EXPECT_TRUE(net->hasNode("b"));
    EXPECT_TRUE(net->hasNode("c"));
    // b had a as its parent, so removing a must take that edge away too.
    EXPECT_TRUE(net->getNode(2)->parents.empty());
    EXPECT_EQ(net->getStructureString(0), "[b][c]");
}

TEST(WhiteAndBlackLists, TheThreeMessages) {
    quietProcess();
    {
        MixedNetwork m;
        m.net->addWhitelistNode("c1");
        m.net->addBlacklistNode("c1");
        EXPECT_FATAL(m.net->applyWhiteAndBlackLists(),
                     "^Node c1 is in the whitelist AND the blacklist!\n\n\n$");
    }
    {
        MixedNetwork m;
        m.net->constraints.whitelistEdges.insert({3, 4});
        m.net->constraints.blacklistEdges.insert({3, 4});
        EXPECT_FATAL(m.net->applyWhiteAndBlackLists(),
                     "^\nEdge c1 --> c2 is in the whitelist AND the blacklist!\n\n$");
    }
    {
        MixedNetwork m;
        // The edge is on neither list. Applying the lists also checks the edges already held and
        // stops at one whose type is not allowed.
        m.net->addEdge(3, 1);   // continuous to discrete
        EXPECT_FATAL(m.net->applyWhiteAndBlackLists(),
                     "^Edge c1 --> d1 is invalid!\n\n\n\n$");
    }
    {
        // A whitelisted edge into a node the network lacks.
        MixedNetwork m;
        // The node leaves the network but its variable stays in the store, which is how the
        // message can still name c2.
        m.net->removeNode(4);
        m.net->constraints.whitelistEdges.insert({3, 4});
        EXPECT_FATAL(m.net->applyWhiteAndBlackLists(),
                     "Attempt to get network node, \"c2\", but no such node exists in the network!");
    }
}

TEST(EdgeProbability, DefaultsAndOverrides) {
    MixedNetwork m;
    Network& n = *m.net;
    // Without any settings, discrete to continuous gives 1 and the other pairs tried here give
    // 0.5, even 3 -> 1, which the edge types forbid.
    EXPECT_EQ(n.getEdgeProbability(1, 3), 1.0);   // discrete to continuous
    EXPECT_EQ(n.getEdgeProbability(3, 4), 0.5);
    EXPECT_EQ(n.getEdgeProbability(1, 2), 0.5);
    EXPECT_EQ(n.getEdgeProbability(3, 1), 0.5);

    // These keys are data input numbers: {2, 2} covers both directions between c1 and c2, and {1,
    // 2} covers d1 -> c1.
    n.constraints.edgeTypeProbabilities[{2, 2}] = 0.25;
    n.constraints.edgeTypeProbabilities[{1, 2}] = 0.75;
    EXPECT_EQ(n.getEdgeProbability(3, 4), 0.25);
    EXPECT_EQ(n.getEdgeProbability(1, 3), 0.75);
    // An edge's own probability comes before its type's.
    n.constraints.edgeProbabilities[{3, 4}] = 0.9;
    EXPECT_EQ(n.getEdgeProbability(3, 4), 0.9);
    // The entry for {3, 4} does not cover the reverse edge, which falls back to the 0.25 of its
    // type.
    EXPECT_EQ(n.getEdgeProbability(4, 3), 0.25);

    processState().freeMemory = true;
    // Replaces both maps: 3 -> 4 loses its own 0.9 as well as the 0.25 of its type and is back at
    // 0.5. The flag around the call belongs to the whole process, so it is put back for later
    // tests.
    n.setEdgeProbabilities({{{1, 2}, 0.1}}, {});
    processState().freeMemory = false;
    EXPECT_EQ(n.getEdgeProbability(1, 2), 0.1);
    EXPECT_EQ(n.getEdgeProbability(3, 4), 0.5);
}

TEST(ConstraintCopies, SameIdsAndPrefixedNames) {
    MixedNetwork m;
    m.net->addNoParentNode("c1");
    m.net->addNoChildNode("d2");
    m.net->constraints.whitelistEdges.insert({1, 3});
    m.net->constraints.blacklistEdges.insert({3, 4});
    m.net->constraints.whitelistNodes.insert(4);

    auto copy = m.t.networkOf({"d1", "d2", "c1", "c2"});
    // Ids can be taken over as they are because both networks use the same store.
    copy->copyConstraintsFrom(*m.net);
    EXPECT_EQ(copy->constraints.allowedEdgeTypes, m.net->constraints.allowedEdgeTypes);
    EXPECT_EQ(copy->constraints.noParentNodes, m.net->constraints.noParentNodes);
    EXPECT_EQ(copy->constraints.blacklistEdges, m.net->constraints.blacklistEdges);
    // Nobody added this edge to the copy: copying the constraints also puts in the whitelisted
    // edges.
    EXPECT_TRUE(copy->hasEdge(1, 3));

    for (const char* name : {"p-d1", "p-d2", "p-c1", "p-c2"}) m.t.cts(name, 3);   // ids 5 to 8
    auto prefixed = m.t.networkOf({"p-d1", "p-d2", "p-c1", "p-c2"});
    // Each id is translated through its name: 3 is c1, "p-c1" has id 7, so 3 becomes 7. In the
    // same way the edge {1, 3} becomes {5, 7}.
    prefixed->copyConstraintsWithPrefix(*m.net, "p-");
    EXPECT_EQ(prefixed->constraints.noParentNodes, (std::set<unsigned>{7}));
    EXPECT_EQ(prefixed->constraints.noChildNodes, (std::set<unsigned>{6}));
    EXPECT_EQ(prefixed->constraints.whitelistNodes, (std::set<unsigned>{8}));
    EXPECT_EQ(prefixed->constraints.whitelistEdges, (std::set<NodePair>{{5, 7}}));
    EXPECT_EQ(prefixed->constraints.blacklistEdges, (std::set<NodePair>{{7, 8}}));
    EXPECT_TRUE(prefixed->hasEdge(5, 7));
}

}  // namespace
}  // namespace tarnwick
