// Loops, the layered structure string and reading structure strings back.

#include <gtest/gtest.h>

#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network_test_store.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::TestStore;

// A store of continuous variables with the given names, in that order.
std::unique_ptr<NetworkBNLearn> network(TestStore& t, const std::vector<std::string>& names) {
    for (const std::string& n : names) t.cts(n, 1);
    return t.networkOf(names);
}

TEST(StructureString, LayersSortedByTextWithinALayer) {
    TestStore t;
    auto net = network(t, {"a", "b", "c"});
    net->addEdgeByName("a", "b");
    net->addEdgeByName("a", "c");
    net->addEdgeByName("b", "c");
    EXPECT_EQ(net->getStructureString(0), "[a][b|a][c|a:b]");

    // Ids do not order the blocks: z is node 1, y node 2.
    TestStore u;
    EXPECT_EQ(network(u, {"z", "y"})->getStructureString(0), "[y][z]");

    // A node waits for its deepest parent: c (two steps below a) comes after
    // d (one step), although "c" sorts before "d"; parents are sorted by name.
    TestStore v;
    auto deep = network(v, {"q", "a", "b", "c", "d"});
    deep->addEdgeByName("a", "b");
    deep->addEdgeByName("b", "c");
    deep->addEdgeByName("a", "c");
    deep->addEdgeByName("q", "c");
    deep->addEdgeByName("a", "d");
    EXPECT_EQ(deep->getStructureString(0), "[a][q][b|a][d|a][c|a:b:q]");
    for (const auto& [id, node] : deep->nodes) EXPECT_TRUE(node->mark) << node->name;
}

TEST(StructureString, MessagesCutItAfter300Characters) {
    TestStore t;
    std::vector<std::string> names;
    std::string full;
    for (int i = 0; i < 51; ++i) {   // 51 blocks of 6 characters: 306
        char name[8];
        std::snprintf(name, sizeof name, "n%03d", i);
        names.push_back(name);
        full += std::string("[") + name + "]";
    }
    auto net = network(t, names);
    ASSERT_EQ(net->getStructureString(0), full);
    EXPECT_EQ(net->getStructureString(300), full.substr(0, 300) + "...");
    EXPECT_EQ(net->getStructureString(306), full);
    EXPECT_EQ(net->getStructureString(305), full.substr(0, 305) + "...");
}

// A cut string orders only the blocks it needs; whatever the cut, it must
// be the whole string cut there. The names run against the ids, the nodes
// stand in three layers, and a run of nodes shows one display name, so that
// the first blocks in order repeat and more of them must be ordered.
TEST(StructureString, CutAnywhereIsTheWholeStringCut) {
    TestStore t;
    std::vector<std::string> names;
    for (int i = 0; i < 400; ++i) names.push_back(cat("v", (i * 7919) % 400));
    auto net = network(t, names);
    for (unsigned id = 3; id <= 400; id += 3) net->addEdge(id - 1, id);
    for (unsigned id = 6; id <= 400; id += 6) net->addEdge(id - 2, id);
    for (unsigned id = 1; id <= 400; id += 4)
        if (net->getNode(id)->parents.empty()) net->getNode(id)->displayName.assign(1, 'a');
    const std::string full = net->getStructureString(0);
    ASSERT_EQ(full.substr(0, 4), "[a][");
    ASSERT_GT(full.size(), 2000u);
    for (size_t cut : {size_t{1}, size_t{2}, size_t{3}, size_t{4}, size_t{50}, size_t{299}, size_t{300}, size_t{301},
                       full.size() - 1, full.size(), full.size() + 1, size_t{100000}}) {
        const std::string expected = cut < full.size() ? full.substr(0, cut) + "..." : full;
        EXPECT_EQ(net->getStructureString(cut), expected) << cut;
    }
}

TEST(Loops, ACycleAndWhatHangsBelowIt) {
    quietProcess();
    TestStore t;
    auto net = network(t, {"a", "b", "c", "d"});
    net->addEdgeByName("a", "b");
    net->addEdgeByName("b", "a");
    net->addEdgeByName("b", "c");
    EXPECT_TRUE(net->hasLoop());
    // Only d is placed; the cycle and c below it stay unmarked.
    EXPECT_FALSE(net->getNode(1)->mark);
    EXPECT_FALSE(net->getNode(3)->mark);
    EXPECT_TRUE(net->getNode(4)->mark);
    net->printLoopNodes();
    EXPECT_EQ(processState().logBuffer, "Loop:\n[a|b]\n[b|a]\n[c|b]\n");
    // Every node is still listed, the unplaceable ones in one final layer.
    EXPECT_EQ(net->getStructureString(0), "[d][a|b][b|a][c|b]");

    net->removeEdge(2, 1);
    EXPECT_FALSE(net->hasLoop());
    EXPECT_EQ(net->getStructureString(0), "[a][d][b|a][c|b]");

    TestStore u;
    auto self = network(u, {"a"});
    self->addEdge(1, 1);
    EXPECT_TRUE(self->hasLoop());
    EXPECT_EQ(self->getStructureString(0), "[a|a]");
}

TEST(LoadStructure, NodesAndEdgesFromTheText) {
    TestStore t;
    t.cts("A", 1);
    t.cts("B", 1);
    t.cts("C", 1);
    auto net = t.bnlearn();
    net->loadFromStructureString("[A][B][C|A:B]", "");
    EXPECT_EQ(net->nodes.size(), 3u);
    EXPECT_EQ(net->countNodesAndEdges().edges, 2u);
    EXPECT_TRUE(net->hasEdgeByName("A", "C"));
    EXPECT_TRUE(net->hasEdgeByName("B", "C"));

    // A repeated parent adds nothing.
    auto other = t.bnlearn();
    other->loadFromStructureString("[B][A|B:B][C|A]", "");
    EXPECT_EQ(other->getStructureString(0), "[B][A|B][C|A]");
    EXPECT_EQ(other->countNodesAndEdges().edges, 2u);
}

TEST(LoadStructure, WithAPrefixTheNodesMustExist) {
    TestStore t;
    t.cts("p-A", 1);
    t.cts("p-B", 1);
    auto net = t.networkOf({"p-A", "p-B"});
    net->loadFromStructureString("[A][B|A]", "p-");
    EXPECT_EQ(net->nodes.size(), 2u);
    EXPECT_TRUE(net->hasEdgeByName("p-A", "p-B"));
}

TEST(LoadStructure, ReadsBackWhatItWrites) {
    TestStore t;
    t.factor("f", 1, {"u", "v"});
    t.cts("c", 1);
    t.discrete("d", 2);
    t.cts("e", 1);
    auto net = t.networkOf({"f", "c", "d", "e"});
    net->addEdgeByName("f", "c");
    net->addEdgeByName("d", "c");
    net->addEdgeByName("c", "e");
    net->addEdgeByName("d", "e");
    const std::string text = net->getStructureString(0);
    EXPECT_EQ(text, "[d][f][c|d:f][e|c:d]");

    auto back = t.bnlearn();
    back->loadFromStructureString(text, "");
    EXPECT_EQ(back->getStructureString(0), text);
    EXPECT_EQ(back->nodes.size(), 6u);   // the factor brings its two level nodes
    EXPECT_EQ(back->countNodesAndEdges().edges, net->countNodesAndEdges().edges);
    for (const auto& [id, node] : net->nodes)
        for (const auto& [pid, parent] : node->parents) EXPECT_TRUE(back->hasEdge(pid, id)) << pid << " -> " << id;
}

// Blocks come in any order, as other programs write them: a parent may
// follow its child. A node is given once.
TEST(LoadStructure, BlocksInAnyOrderAndNodesOnce) {
    quietProcess();
    TestStore t;
    t.cts("A", 1);
    t.cts("B", 1);
    t.cts("C", 1);
    auto net = t.bnlearn();
    net->loadFromStructureString("[C|A:B][B|A][A]", "");
    EXPECT_EQ(net->getStructureString(0), "[A][B|A][C|A:B]");
    // The repeated node: the whole message on the error channel.
    EXPECT_FATAL(t.bnlearn()->loadFromStructureString("[A][A]", ""),
                 "Node A is repeated in the network file: its second block is at character 4 of the structure string!");
}

TEST(LoadStructure, AnEmptyTextHasNoNodes) {
    quietProcess();
    TestStore t;
    t.cts("A", 1);
    EXPECT_FATAL(t.bnlearn()->loadFromStructureString("", ""),
                 "Failed to load a network with any nodes!\n Check that you have set the correct input format for "
                 "the network - should like this \"\\[A\\]\\[B\\]\\[C\\|A:B\\]\" for this network input option.");
}

// A structure string is read whole or refused with the position of its
// first fault: nothing is read in part.
TEST(LoadStructure, AnythingButWholeBlocksIsRefusedWithItsPosition) {
    quietProcess();
    TestStore t;
    t.cts("A", 1);
    t.cts("B", 1);
    t.cts("C", 1);
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"[A][B|A]]][C]", "a block must start with \"\\[\" at character 9!"},
        {"[A][B|A", "the last block has no closing \"\\]\" at character 8!"},
        {"xx[A]", "a block must start with \"\\[\" at character 1!"},
        {"[A]yy", "a block must start with \"\\[\" at character 4!"},
        {"[A][][B]", "a block must start with a node name at character 5!"},
        {"[A][B|A:]", "a parent name is missing at character 9!"},
        {"[A][B|]", "a parent name is missing at character 7!"},
        {"[|]", "a block must start with a node name at character 2!"},
        {"[A[B]]", "a block must end with \"\\]\" at character 3!"},
        {"[A|B|C][B][C]", "a block must end with \"\\]\" at character 5!"},
        {"[[[[", "a block must start with a node name at character 2!"},
        {"A B C", "a block must start with \"\\[\" at character 1!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FATAL(t.bnlearn()->loadFromStructureString(c.text, ""), std::string("cannot be read: ") + c.message);
    }
    EXPECT_FATAL(t.bnlearn()->loadFromStructureString("[A][B|Q]", ""),
                 "The parent Q of node B in the block at character 4 of the structure string \"\\[A\\]\\[B\\|Q\\]\" has "
                 "no block of its own!");
    EXPECT_FATAL(t.bnlearn()->loadFromStructureString("[B][A|A]", ""),
                 "Node A is its own parent in the block at character 4");
}

TEST(LoadStructure, ManyBlocksReadInOnePass) {
    TestStore t;
    t.cts("A", 1);
    std::string many = "[A]";
    for (int i = 0; i < 20000; ++i) many.append("[").append(std::to_string(i)).append("|A]");
    auto big = t.bnlearn();
    big->loadFromStructureString(many, "");
    EXPECT_EQ(big->nodes.size(), 20001u);
    EXPECT_EQ(big->countNodesAndEdges().edges, 20000u);
}

}  // namespace
}  // namespace tarnwick
