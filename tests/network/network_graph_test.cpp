// Nodes and edges of a network: node descriptions, factors kept together,
// removal, and the node and edge counts.

#include <gtest/gtest.h>

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network_test_store.hpp"
#include "nodes/no_data_node.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::TestStore;

// Follows networks as nodes and edges are added, reversed and removed, and checks that the node
// map, the maps by kind, the parents of each node and the counts stay in step. Ids come from the
// store, in the order its variables were created, and not from the order in which a network
// receives them; the tests rely on this when they write ids as plain numbers. This helper lists
// the ids of a node's parents for such comparisons. The last test covers the list of excluded
// individuals that a network shares with its nodes.
std::vector<unsigned> parentIds(const Node& node) {
    std::vector<unsigned> ids;
    for (const auto& [id, parent] : node.parents) ids.push_back(id);
    return ids;
}

TEST(NetworkNodes, DataVariablesBecomeNodesOfTheirKind) {
    TestStore t;
    t.cts("a", 1);
    t.discrete("d", 2);
    // d is added first and still has id 2, because a was created first in the store.
    auto net = t.networkOf({"d", "a"});
    ASSERT_EQ(net->nodes.size(), 2u);
    EXPECT_EQ(net->getNode(1)->nodeId, 1u);
    EXPECT_EQ(net->getNode(1)->getTypeCode(), "c");
    EXPECT_EQ(net->getNode(2)->getTypeCode(), "d");
    EXPECT_TRUE(net->getNode(2)->isDiscrete);
    EXPECT_EQ(net->continuousNodes.count(1), 1u);
    EXPECT_EQ(net->discreteNodes.count(2), 1u);
    EXPECT_TRUE(net->hasNode("a"));
    EXPECT_FALSE(net->hasNode("zz"));

    // Adding a node again changes nothing.
    Node* a = net->getNode(1);
    net->addNode("a");
    // The same pointer as before: the node was not replaced, so pointers held elsewhere stay
    // valid.
    EXPECT_EQ(net->getNode(1), a);
    EXPECT_EQ(net->nodes.size(), 2u);

    // Both network kinds make nodes of their own classes.
    NetworkDeal deal(&t.store(), ScoreType::BIC);
    deal.addNode("a");
    EXPECT_EQ(deal.getNode(1)->getTypeCode(), "c");
}

// A description and what should be read from it. The fields are name, type and number of levels,
// separated by bars, and the last two may be left out.
struct SpecCase {
    const char* spec;
    const char* name;
    bool discrete;
    bool snp;
    // 3 unless the description gives a usable number.
    unsigned levels;
};

TEST(NetworkNodes, NodeDescriptionsForNamesWithoutData) {
    // An unknown type such as "foo" counts as continuous, and so does a missing one. The number of
    // levels is read from the leading digits, so "7b" gives 7, while "many" and 0 fall back to 3.
    // Spaces around a field are dropped.
    const SpecCase cases[] = {
        {"x|discrete|4", "x", true, false, 4},
        {"x|dis.snp", "x", true, true, 3},
        {"x|discrete.snp|2", "x", true, true, 2},
        {"x|dis", "x", true, false, 3},
        {"x|cts.snp", "x", false, true, 3},
        {"x|continuous.snp", "x", false, true, 3},
        {"x|foo", "x", false, false, 3},
        {"x|discrete|0", "x", true, false, 3},
        {"x|discrete|7b", "x", true, false, 7},
        {"x|discrete|many", "x", true, false, 3},
        {" x | discrete | 5 ", "x", true, false, 5},
        {"x", "x", false, false, 3},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.spec);
        TestStore t;
        t.cts("a", 1);
        auto net = t.networkOf({"a", c.spec});
        ASSERT_TRUE(net->hasNode(c.name));
        unsigned id = t.store().getDataNumber(c.name);
        // a has id 1; adding the described node registered its name in the store as the next
        // variable.
        EXPECT_EQ(id, 2u);
        auto* node = dynamic_cast<NoDataNode*>(net->getNode(id));
        // The cast gives null for a node of another class, and the assertion ends the test before
        // the pointer is used.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name, c.name);
        // False even for "x|discrete|4". For nodes without data the described type is told by
        // isNoDataDiscrete, so code that reads only isDiscrete misses it.
        EXPECT_FALSE(node->isDiscrete);
        EXPECT_EQ(node->isNoDataDiscrete(), c.discrete ? 1u : 0u);
        EXPECT_EQ(node->isSnp(), c.snp);
        EXPECT_EQ(node->getSimulationLevels(), c.levels);
        EXPECT_EQ(node->getDataInputNumber(), 0u);
        EXPECT_EQ(node->getTypeCode(), "n");
        // This map is keyed by name, while the maps of discrete and continuous nodes are keyed by
        // id.
        EXPECT_EQ(net->noDataNodes.at(c.name), node);
        EXPECT_EQ(t.store().getData(id)->dataType, DataType::NoData);
        NodeCounts counts = net->countNodesAndEdges();
        EXPECT_EQ(counts.noData, 1u);
        EXPECT_EQ(counts.continuous, 1u);
        EXPECT_EQ(counts.totalNodes(), 2u);
    }
}

TEST(NetworkNodes, BadDescriptionsAreFatal) {
    quietProcess();
    TestStore t;
    auto net = t.bnlearn();
    EXPECT_FATAL(net->addNode(""), "Problem adding node !");
    // Fields of a single tab or carriage return are dropped, so nothing is left.
    EXPECT_FATAL(net->addNode("\t|\r"), "Problem adding node \t\\|\r!");
    // One field: the whole text is the node name, which the store does not
    // hold once x has been registered for it.
    EXPECT_FATAL(net->addNode("x|"),
                 "Attempt to find node data number of node data \"x\\|\", but no such data exists!");
}

TEST(NetworkNodes, MissingNodeErrorsNameTheVariableWhenThereIsOne) {
    quietProcess();
    TestStore t;
    t.cts("a", 1);
    // Starts without nodes, although the store already holds a.
    auto net = t.bnlearn();
    // findNode answers null for a missing node, whereas getNode stops, so a caller that expects
    // gaps has to use findNode.
    EXPECT_EQ(net->findNode(1), nullptr);
    EXPECT_FATAL(net->getNode(1),
                 "Attempt to get network node, \"a\", but no such node exists in the network!\nCheck that any "
                 "blacklists \\(and such\\) only include nodes in the current network.\n");
    // The store has no variable 9 either, so this message cannot give a name.
    EXPECT_FATAL(net->getNode(9), "Attempt to get network node but no such node exists!\n");
}

TEST(NetworkEdges, AddHasRemoveAndReverse) {
    TestStore t;
    t.cts("a", 1);
    t.cts("b", 1);
    t.cts("c", 1);
    auto net = t.networkOf({"a", "b", "c"});
    net->addEdgeByName("a", "c");
    net->addEdge(2, 3);
    net->addEdge(2, 3);   // already there: nothing changes
    EXPECT_EQ(parentIds(*net->getNode(3)), (std::vector<unsigned>{1, 2}));
    EXPECT_TRUE(net->hasEdge(1, 3));
    EXPECT_FALSE(net->hasEdge(3, 1));
    EXPECT_TRUE(net->hasEdgeByName("b", "c"));
    // Asking by id about a missing node is answered with false. Asking by an unknown name stops,
    // as the next test shows.
    EXPECT_FALSE(net->hasEdge(1, 9));

    net->reverseEdge(1, 3);
    EXPECT_FALSE(net->hasEdge(1, 3));
    EXPECT_TRUE(net->hasEdge(3, 1));
    net->removeEdge(2, 3);
    EXPECT_FALSE(net->hasEdge(2, 3));
    net->removeEdge(2, 9);   // a missing node: nothing happens
    // Only c -> a is left, the edge that was turned round.
    EXPECT_EQ(net->countNodesAndEdges().edges, 1u);

    processState().freeMemory = true;
    net->removeAllEdges();
    processState().freeMemory = false;
    EXPECT_EQ(net->countNodesAndEdges().edges, 0u);
}

TEST(NetworkEdges, EdgesNeedBothNodes) {
    quietProcess();
    TestStore t;
    t.cts("a", 1);
    t.cts("b", 1);
    auto net = t.networkOf({"a"});
    // b is known to the store but missing from the network, and "zz" is missing from both, hence
    // the two different messages.
    EXPECT_FATAL(net->addEdgeByName("a", "b"), "Attempt to get network node, \"b\"");
    EXPECT_FATAL(net->addEdgeByName("a", "zz"),
                 "Attempt to find node data number of node data \"zz\"");
    EXPECT_FATAL(net->hasEdgeByName("zz", "a"),
                 "Attempt to find node data number of node data \"zz\"");
}

TEST(NetworkFactors, AFactorMovesWithItsLevels) {
    TestStore t;
    unsigned f = t.factor("f", 1, {"red", "white"});   // ids 1, 2, 3
    unsigned c = t.cts("c", 1);                         // id 4
    auto net = t.networkOf({"f", "c"});
    ASSERT_EQ(net->nodes.size(), 4u);
    EXPECT_TRUE(net->getNode(1)->isFactor());
    EXPECT_TRUE(net->getNode(3)->isFactorLevel());
    // A level shows the name of its factor, not its own name "f white".
    EXPECT_EQ(net->getNode(3)->getDisplayName(), "f");

    // One call makes three parents: the factor and its two levels. The structure string still
    // writes f once.
    net->addEdge(f, c);
    EXPECT_EQ(parentIds(*net->getNode(c)), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_EQ(net->getStructureString(0), "[f][c|f]");
    NodeCounts counts = net->countNodesAndEdges();
    EXPECT_EQ(counts.discrete, 0u);
    EXPECT_EQ(counts.factors, 1u);
    EXPECT_EQ(counts.continuous, 1u);
    // The counts differ on purpose: each level adds an edge, but factor and levels together are
    // one node, so four entries in the map give a total of 2.
    EXPECT_EQ(counts.edges, 3u);
    EXPECT_EQ(counts.totalNodes(), 2u);

    // Taking away the edge of the factor takes those of its levels along; otherwise c would keep
    // parents 2 and 3.
    net->removeEdge(f, c);
    EXPECT_TRUE(net->getNode(c)->parents.empty());

    // Reversing c -> f brings the levels back as parents of c.
    net->addEdge(c, f);
    net->reverseEdge(c, f);
    EXPECT_EQ(parentIds(*net->getNode(c)), (std::vector<unsigned>{1, 2, 3}));
    EXPECT_TRUE(net->getNode(f)->parents.empty());

    // Removing the factor removes its levels and every edge out of them.
    net->removeNode(f);
    EXPECT_EQ(net->nodes.size(), 1u);
    EXPECT_EQ(net->continuousNodes.size(), 1u);
    EXPECT_TRUE(net->getNode(c)->parents.empty());
    // The levels are gone by name as well. Their names are made of the factor name, a space and
    // the level.
    EXPECT_FALSE(net->hasNode("f red"));
}

TEST(NetworkNodes, RemovingANodeLeavesNoTrace) {
    TestStore t;
    t.cts("a", 1);
    t.discrete("b", 2);
    t.cts("c", 1);
    auto net = t.networkOf({"a", "b", "c", "x|discrete|4"});
    net->addEdgeByName("b", "a");
    net->addEdgeByName("b", "c");
    net->addEdgeByName("x", "c");
    net->addEdgeByName("a", "c");
    // b is a parent of both a and c, so both must lose it. Parents are stored in the child, which
    // means that removing a node has to reach into the other nodes.
    net->removeNode(2);
    net->removeNode(t.store().getDataNumber("x"));
    net->removeNode(99);   // not in the network: nothing happens
    EXPECT_EQ(net->nodes.size(), 2u);
    EXPECT_TRUE(net->discreteNodes.empty());
    EXPECT_TRUE(net->noDataNodes.empty());
    EXPECT_TRUE(net->getNode(1)->parents.empty());
    // b and x have gone from the parents of c, while the edge from a is untouched.
    EXPECT_EQ(parentIds(*net->getNode(3)), (std::vector<unsigned>{1}));
    EXPECT_EQ(net->getStructureString(0), "[a][c|a]");
}

TEST(NetworkNodes, LookupsByIdAnswerAsTheNodeMap) {
    // Networks over a store of 3,000 variables: every node in order, some
    // removed and one added back; nodes added from the top down; and a
    // few nodes of high id first (too sparse for an index by id), then low ones.
    TestStore t;
    for (unsigned v = 1; v <= 3000; ++v) t.cts(cat("v", v), 1);
    auto inOrder = t.bnlearn(), downward = t.bnlearn(), sparse = t.bnlearn();
    for (unsigned v = 1; v <= 3000; ++v) inOrder->addNode(cat("v", v));
    // Gaps at both ends and in the middle of the id range. Adding v1500 back has to fill its gap
    // with the new node.
    for (unsigned id : {1u, 2u, 1500u, 2999u, 3000u}) inOrder->removeNode(id);
    inOrder->addNode("v1500");
    for (unsigned v = 1200; v >= 1; --v) downward->addNode(cat("v", v));
    for (unsigned v : {2990u, 2500u, 7u, 3u, 2991u}) sparse->addNode(cat("v", v));
    // Removes a high id after low ones have joined, so the lookup must forget it whatever way it
    // stores the nodes.
    sparse->removeNode(2500);
    for (Network* network : {inOrder.get(), downward.get(), sparse.get()})
        for (unsigned id = 0; id <= 3002; ++id) {
            // The node map is the reference for findNode. It is read with find, since indexing
            // would insert empty entries. The ids run from 0 to 3002, past both ends of the store,
            // where null is expected.
            auto held = network->nodes.find(id);
            Node* expected = held == network->nodes.end() ? nullptr : held->second.get();
            // Stops at the first wrong id; otherwise one broken lookup could report thousands of
            // failures.
            ASSERT_EQ(network->findNode(id), expected) << "id " << id << " of " << network->nodes.size();
        }
}

TEST(NetworkCounts, CountsByKind) {
    TestStore t;
    t.discrete("d1", 1);
    t.discrete("d2", 1);
    t.factor("f", 2, {"u", "v"});
    t.cts("c", 3);
    auto net = t.networkOf({"d1", "d2", "f", "c", "n|dis"});
    net->addEdgeByName("d1", "d2");
    net->addEdgeByName("f", "c");
    net->addEdgeByName("d1", "c");
    NodeCounts c = net->countNodesAndEdges();
    EXPECT_EQ(c.discrete, 2u);
    // The factor counts once, although it stands in the network as three nodes.
    EXPECT_EQ(c.factors, 1u);
    EXPECT_EQ(c.continuous, 1u);
    EXPECT_EQ(c.noData, 1u);
    EXPECT_EQ(c.edges, 1u + 3u + 1u);   // the factor edge counts once per level node
    // Two discrete variables, one factor, one continuous variable and one without data; the two
    // levels are not counted.
    EXPECT_EQ(c.totalNodes(), 5u);
}

TEST(NetworkScore, EmptyNetwork) {
    quietProcess();
    TestStore t;
    auto net = t.bnlearn();
    EXPECT_EQ(net->getStructureString(0), "");
    EXPECT_FALSE(net->hasLoop());
    // No edge types were set, yet scoring does not stop: there is no edge that could be invalid,
    // and the score is 0.
    EXPECT_EQ(net->calculateScore(), 0.0);
    EXPECT_FATAL(net->buildExcludedIndividuals(), "The network has no nodes!\n");
}

TEST(NetworkData, ExcludedIndividualsJoinEveryNodesMissingFlags) {
    quietProcess();
    TestStore t;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The second value is missing here and the third ("NA") in b. An individual is excluded as
    // soon as one node lacks its value, so the joined flags are 0, 1, 1, 0.
    t.cts("a", 1, {1, nan, 3, 4});
    t.discrete("b", 2, {"x", "y", "NA", "x"});
    auto net = t.networkOf({"a", "b"});
    std::shared_ptr<const BitVector> excluded = net->buildExcludedIndividuals();
    ASSERT_EQ(excluded->size(), 4u);
    EXPECT_EQ((*excluded)[0], false);
    EXPECT_EQ((*excluded)[1], true);
    EXPECT_EQ((*excluded)[2], true);
    EXPECT_EQ((*excluded)[3], false);
    // Both nodes point to the very list that was returned, not to copies of it.
    EXPECT_EQ(net->getNode(1)->excludedIndividuals, excluded.get());
    EXPECT_EQ(net->getNode(2)->excludedIndividuals, excluded.get());

    // The network owns its list: its nodes share one generation; a rebuild
    // gives them a new list and generation and frees the old list once no
    // caller holds it, and the network's end frees its list.
    EXPECT_EQ(net->excludedIndividuals(), excluded.get());
    const uint32_t generation = net->getNode(1)->excludedGeneration;
    EXPECT_NE(generation, 0u);
    EXPECT_EQ(net->getNode(2)->excludedGeneration, generation);
    // Counts the lists of all networks, so the checks below compare with this starting value and
    // not with a fixed number.
    const size_t alive = Network::excludedListsAlive();
    // Gives up the test's share of the list. The network still holds its own, so the count does
    // not fall.
    excluded.reset();
    EXPECT_EQ(Network::excludedListsAlive(), alive);
    // The new list adds one and the old one, which nobody else holds now, is freed, so the count
    // stays the same.
    net->buildExcludedIndividuals();
    EXPECT_EQ(Network::excludedListsAlive(), alive);
    EXPECT_EQ(net->getNode(1)->excludedIndividuals, net->excludedIndividuals());
    // The generation tells the lists apart where an address may not: a new list can be placed
    // where a freed one was.
    EXPECT_NE(net->getNode(1)->excludedGeneration, generation);
    EXPECT_EQ(net->getNode(2)->excludedGeneration, net->getNode(1)->excludedGeneration);
    // The network was the last owner, so its list goes with it.
    net.reset();
    EXPECT_EQ(Network::excludedListsAlive(), alive - 1);

    // a has data and z has none. One such node is enough to stop, because there are no missing
    // flags to join for it.
    auto withNoData = t.networkOf({"a", "z|dis"});
    EXPECT_FATAL(withNoData->buildExcludedIndividuals(),
                 "Node z has no data!\nThe network requires data for every node except when simulating data, or "
                 "maybe calculating the Markov blanket.");
}

}  // namespace
}  // namespace tarnwick
