// PDAG strings, the reading of their undirected edges, the lists of
// equivalent networks and the edge recall over an equivalence class.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/graph_fixtures.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;
using testing::addFactor;
using testing::addVariables;
using testing::Edges;
using testing::makeNetwork;

std::vector<std::string> equivalentList(Network& network, const std::string& prefix = "") {
    std::vector<std::string> list;
    unsigned count = network.outputEquivalentNetworks(true, list, prefix);
    EXPECT_EQ(count, list.size());
    return list;
}

// ---- PDAG strings ----

struct PdagCase {
    const char* name;
    std::vector<std::string> variables;
    Edges edges;
    std::string pdag;
};

void PrintTo(const PdagCase& c, std::ostream* os) { *os << c.name; }

class PdagString : public ::testing::TestWithParam<PdagCase> {};

TEST_P(PdagString, ListsIsolatedNodesUndirectedEdgesAndVStructures) {
    const PdagCase& c = GetParam();
    AllNodeData store;
    addVariables(store, c.variables);
    auto network = makeNetwork(store, c.edges);
    EXPECT_EQ(network->getPDAGString(), c.pdag);
}

INSTANTIATE_TEST_SUITE_P(
    Networks, PdagString,
    ::testing::Values(
        PdagCase{"NoEdges", {"a", "b"}, {}, "(a)(b)"},
        // The three orientations of a chain without a v-structure share one class.
        PdagCase{"ChainForward", {"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, "(a|b)(b|c)"},
        PdagCase{"ChainBackward", {"a", "b", "c"}, {{"c", "b"}, {"b", "a"}}, "(a|b)(b|c)"},
        PdagCase{"CommonParent", {"a", "b", "c"}, {{"b", "a"}, {"b", "c"}}, "(a|b)(b|c)"},
        PdagCase{"VStructure", {"a", "b", "c"}, {{"a", "c"}, {"b", "c"}}, "(c<a:b)"},
        PdagCase{"IsolatedNodeFirst", {"a", "b", "d"}, {{"a", "b"}}, "(d)(a|b)"},
        // Groups run in byte order of names, not of ids; larger ends joined by ":".
        PdagCase{"ByteOrderNotIdOrder", {"z", "y", "x", "w"}, {{"z", "y"}, {"z", "x"}}, "(w)(x|z)(y|z)"},
        PdagCase{"SeveralLargerEnds", {"a", "b", "c"}, {{"a", "b"}, {"a", "c"}}, "(a|b:c)"},
        // Joined parents make no v-structure: a complete triangle is all undirected.
        PdagCase{"JoinedParents", {"a", "b", "c"}, {{"a", "b"}, {"a", "c"}, {"b", "c"}}, "(a|b:c)(b|c)"},
        // d<b:c is a v-structure, so b-d and c-d are directed; a-b and a-c stay open.
        PdagCase{"DiamondKeepsItsVStructure",
                 {"a", "b", "c", "d"},
                 {{"a", "b"}, {"a", "c"}, {"b", "d"}, {"c", "d"}},
                 "(a|b:c)(d<b:c)"},
        // Parent names of a v-structure are ordered by bytes, the child name first.
        PdagCase{"VStructureNamesSorted", {"q", "p", "m"}, {{"q", "m"}, {"p", "m"}}, "(m<p:q)"},
        PdagCase{"Empty", {}, {}, ""}),
    [](const ::testing::TestParamInfo<PdagCase>& i) { return i.param.name; });

TEST(PdagString, FactorParentWithLevelNodeIsAVStructureOfItsName) {
    AllNodeData store;
    addFactor(store, "F");
    addVariables(store, {"c"});
    auto network = makeNetwork(store, {{"F", "c"}});
    ASSERT_EQ(network->getNode(3)->parents.size(), 2u);   // the main and the level variable
    EXPECT_EQ(network->getPDAGString(), "(c<F:F)");
}

TEST(PdagString, NetworkWithLoopStops) {
    quietProcess();
    AllNodeData store;
    addVariables(store, {"a", "b"});
    auto network = makeNetwork(store, {{"a", "b"}, {"b", "a"}});
    EXPECT_FATAL(network->getPDAGString(),
                 "Unable to get string for PDAG as the network has a loop in it!");
}

// ---- reading the undirected edges ----

struct ParseCase {
    const char* name;
    std::string pdag;
    std::vector<std::pair<std::string, std::string>> edges;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseUndirectedEdges : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseUndirectedEdges, KeepsOnlyTheGroupsWithABar) {
    const ParseCase& c = GetParam();
    AllNodeData store;
    auto network = makeNetwork(store, {});
    network->pdagUndirectedEdges = {{"old", "pair"}};
    network->parsePDAGUndirectedEdges(c.pdag);
    EXPECT_EQ(network->pdagUndirectedEdges, c.edges);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseUndirectedEdges,
    ::testing::Values(
        ParseCase{"AllRuns", "(d)(a|b:c)(b|c)(e<a:b)", {{"a", "b"}, {"a", "c"}, {"b", "c"}}},
        ParseCase{"NamesSortedAndOnce", "(a|c:b:c)", {{"a", "b"}, {"a", "c"}}},
        ParseCase{"OnlyIsolatedAndVStructures", "(d)(c<a:b)", {}},
        ParseCase{"Empty", "", {}},
        // "()" is too short a group: reading stops there.
        ParseCase{"StopsAtAnEmptyGroup", "(a|b)()(c|d)", {{"a", "b"}}},
        ParseCase{"TextOutsideGroupsIgnored", "x(a|b)y", {{"a", "b"}}}),
    [](const ::testing::TestParamInfo<ParseCase>& i) { return i.param.name; });

// ---- equivalent networks ----

struct EquivalentCase {
    const char* name;
    std::vector<std::string> variables;
    Edges edges;
    std::vector<std::string> networks;   // in the order the counter finds them
};

void PrintTo(const EquivalentCase& c, std::ostream* os) { *os << c.name; }

class EquivalentNetworks : public ::testing::TestWithParam<EquivalentCase> {};

TEST_P(EquivalentNetworks, ListsEveryEquivalentOrientationOnceAndRestoresTheNetwork) {
    const EquivalentCase& c = GetParam();
    AllNodeData store;
    addVariables(store, c.variables);
    auto network = makeNetwork(store, c.edges);
    const std::string before = network->getStructureString(0);
    EXPECT_EQ(equivalentList(*network), c.networks);
    EXPECT_EQ(network->getStructureString(0), before);
    for (const auto& [from, to] : c.edges) EXPECT_TRUE(network->hasEdgeByName(from, to)) << from << " -> " << to;
    EXPECT_EQ(network->countNodesAndEdges().edges, c.edges.size());
    EXPECT_TRUE(network->pdagUndirectedEdges.empty());
}

// Orientations are tried as a binary counter over the pairs of the PDAG,
// the first pair being the lowest digit; a flag on reverses the edge.
INSTANTIATE_TEST_SUITE_P(
    Networks, EquivalentNetworks,
    ::testing::Values(
        EquivalentCase{"NoEdges", {"a", "b"}, {}, {"[a][b]"}},
        // Pairs (a,b), (b,c). 01: b->a, b->c; 10: a->b, c->b (v-structure, not listed); 11: c->b->a.
        EquivalentCase{"Chain", {"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}, {"[a][b|a][c|b]", "[b][a|b][c|b]", "[c][b|c][a|b]"}},
        EquivalentCase{"VStructure", {"a", "b", "c"}, {{"a", "c"}, {"b", "c"}}, {"[a][b][c|a:b]"}},
        // A chain of four nodes has one orientation per choice of its root.
        EquivalentCase{"ChainOfFour",
                       {"a", "b", "c", "d"},
                       {{"a", "b"}, {"b", "c"}, {"c", "d"}},
                       {"[a][b|a][c|b][d|c]", "[b][a|b][c|b][d|c]", "[c][b|c][d|c][a|b]", "[d][c|d][b|c][a|b]"}},
        // Pairs (a,b), (a,c) open, d<b:c fixed; flipping both would make a<b:c.
        EquivalentCase{"Diamond",
                       {"a", "b", "c", "d"},
                       {{"a", "b"}, {"a", "c"}, {"b", "d"}, {"c", "d"}},
                       {"[a][b|a][c|a][d|b:c]", "[b][a|b][c|a][d|b:c]", "[c][a|c][b|a][d|b:c]"}},
        // Pairs (a,b), (a,c), (b,c): of the seven flips, 010 and 101 are the
        // two directed cycles; the other five orientations are all equivalent.
        EquivalentCase{"TriangleSkipsTheCycles",
                       {"a", "b", "c"},
                       {{"a", "b"}, {"a", "c"}, {"b", "c"}},
                       {"[a][b|a][c|a:b]", "[b][a|b][c|a:b]", "[b][c|b][a|b:c]", "[a][c|a][b|a:c]", "[c][a|c][b|a:c]",
                        "[c][b|c][a|b:c]"}},
        // Names holding characters that the PDAG string uses as punctuation:
        // the orientations are compared by their whole PDAG strings.
        EquivalentCase{"PunctuationInNames",
                       {"a", "b c", "d", "e(1)", "g", "h"},
                       {{"a", "b c"}, {"b c", "d"}, {"e(1)", "g"}, {"h", "g"}},
                       {"[a][e(1)][h][b c|a][g|e(1):h][d|b c]", "[b c][e(1)][h][a|b c][d|b c][g|e(1):h]",
                        "[d][e(1)][h][b c|d][g|e(1):h][a|b c]"}}),
    [](const ::testing::TestParamInfo<EquivalentCase>& i) { return i.param.name; });

TEST(EquivalentNetworks, FileHoldsThePdagAndTheNetworks) {
    ScratchDir dir;
    AllNodeData store;
    addVariables(store, {"a", "b", "c"});
    auto network = makeNetwork(store, {{"a", "b"}, {"b", "c"}});
    std::vector<std::string> unused;
    EXPECT_EQ(network->outputEquivalentNetworks(false, unused, dir.file("eq.dat")), 3u);
    EXPECT_TRUE(unused.empty());
    EXPECT_EQ(dir.read("eq.dat"),
              "Partially_directed_graph_(PDAG):\n(a|b)(b|c)\nNetwork(s):\n[a][b|a][c|b]\n[b][a|b][c|b]\n[c][b|c][a|b]\n");

    auto lone = makeNetwork(store, {});
    EXPECT_EQ(lone->outputEquivalentNetworks(false, unused, dir.file("one.dat")), 1u);
    EXPECT_EQ(dir.read("one.dat"), "Partially_directed_graph_(PDAG):\n(a)(b)(c)\nNetwork(s):\n[a][b][c]\n");
}

TEST(EquivalentNetworks, FileThatCannotBeCreatedStopsTheRun) {
    quietProcess();
    ScratchDir dir;
    AllNodeData store;
    addVariables(store, {"a", "b"});
    auto network = makeNetwork(store, {{"a", "b"}});
    std::vector<std::string> unused;
    const std::string file = dir.file("missing/eq.dat");
    EXPECT_FATAL(network->outputEquivalentNetworks(false, unused, file),
                 "Cannot create output file: " + file + "!");
}

// The edges of the chain a -> b -> c whose reversal the constraints forbid are
// never flipped, which leaves fewer orientations to list.
TEST(EquivalentNetworks, ConstraintsKeepEdgesInTheirDirection) {
    struct Case {
        const char* name;
        std::function<void(Network&)> constrain;
        std::vector<std::string> networks;
    };
    const std::string own = "[a][b|a][c|b]";
    const std::vector<Case> cases = {
        // With b - c fixed, reversing a - b alone gives b -> a, b -> c.
        {"WhitelistedEdge", [](Network& n) { n.constraints.whitelistEdges.insert({2, 3}); }, {own, "[b][a|b][c|b]"}},
        {"ReverseWhitelisted", [](Network& n) { n.constraints.whitelistEdges.insert({3, 2}); }, {own, "[b][a|b][c|b]"}},
        // With a - b fixed, reversing b - c alone makes the v-structure b<a:c.
        {"WhitelistedFirstEdge", [](Network& n) { n.constraints.whitelistEdges.insert({1, 2}); }, {own}},
        {"BlacklistedReverse", [](Network& n) { n.constraints.blacklistEdges.insert({3, 2}); }, {own, "[b][a|b][c|b]"}},
        {"NoParentNode", [](Network& n) { n.constraints.noParentNodes.insert(1); }, {own}},
        {"NoChildNode", [](Network& n) { n.constraints.noChildNodes.insert(3); }, {own, "[b][a|b][c|b]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllNodeData store;
        addVariables(store, {"a", "b", "c"});
        auto network = makeNetwork(store, {{"a", "b"}, {"b", "c"}});
        c.constrain(*network);
        EXPECT_EQ(equivalentList(*network), c.networks);
        EXPECT_EQ(network->getStructureString(0), own);
    }
}

TEST(EquivalentNetworks, EdgeTypesAndDiscretenessKeepEdgesInTheirDirection) {
    {
        SCOPED_TRACE("continuous inputs 1 and 2, type (2, 1) not allowed");
        AllNodeData store;
        addVariables(store, {"a"}, 1);
        addVariables(store, {"b"}, 2);
        auto network = makeNetwork(store, {{"a", "b"}});
        network->setEdgeTypes({{2, 1}});
        EXPECT_EQ(equivalentList(*network), (std::vector<std::string>{"[a][b|a]"}));
    }
    {
        SCOPED_TRACE("discrete parent, continuous child");
        AllNodeData store;
        auto d = std::make_unique<DiscreteData>("a", 1);
        d->addValue("u", false);
        store.addData(std::move(d));
        addVariables(store, {"b"}, 1);
        auto network = makeNetwork(store, {{"a", "b"}});
        ASSERT_TRUE(network->canHaveEdge(2, 1));   // only the discreteness forbids the flip
        EXPECT_EQ(equivalentList(*network), (std::vector<std::string>{"[a][b|a]"}));
    }
    {
        SCOPED_TRACE("edge out of a factor without level nodes: a factor has no parents");
        AllNodeData store;
        auto f = std::make_unique<CtsData>("F", 1);
        f->isFactor = true;
        f->factorName = "F";
        f->addValue(0, false);
        store.addData(std::move(f));
        addVariables(store, {"c"});
        auto network = makeNetwork(store, {{"F", "c"}});
        EXPECT_EQ(network->getPDAGString(), "(F|c)");
        EXPECT_EQ(equivalentList(*network), (std::vector<std::string>{"[F][c|F]"}));
    }
}

// An analysis copy: variables "s-a", "s-b", "s-c" that display the plain names.
TEST(EquivalentNetworks, ListFormLooksNodesUpWithThePrefix) {
    AllNodeData store;
    addVariables(store, {"s-a", "s-b", "s-c"});
    auto network = makeNetwork(store, {{"s-a", "s-b"}, {"s-b", "s-c"}});
    for (auto& [id, node] : network->nodes) node->displayName = node->name.substr(2);
    EXPECT_EQ(equivalentList(*network, "s-"), (std::vector<std::string>{"[a][b|a][c|b]", "[b][a|b][c|b]", "[c][b|c][a|b]"}));

    quietProcess();
    std::vector<std::string> list;
    EXPECT_FATAL(network->outputEquivalentNetworks(true, list, "t-"),
                 "Attempt to find node data number of node data \"t-a\", but no such data exists!");
}

// The enumeration decides equivalence without writing PDAG strings; on random
// networks it must list exactly what comparing whole PDAG strings lists.
TEST(EquivalentNetworks, AgreesWithComparingWholePdagStrings) {
    std::mt19937 random(20240611);
    int withSeveral = 0;   // rounds whose class has more than one network
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        AllNodeData store;
        const int n = 4 + round % 3;
        // Names in shuffled byte order, so that id order and name order differ.
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) names.push_back(std::string(1, static_cast<char>('a' + i)));
        std::shuffle(names.begin(), names.end(), random);
        addVariables(store, names);
        Edges edges;
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                if (random() % 100 < 45) edges.push_back({names[i], names[j]});   // ids ascend: no loop
        auto network = makeNetwork(store, edges);

        const std::string pdag = network->getPDAGString();
        network->parsePDAGUndirectedEdges(pdag);
        std::vector<NodePair> open;
        for (const auto& [x, y] : network->pdagUndirectedEdges) {
            unsigned e = store.getDataNumber(x), f = store.getDataNumber(y);
            open.push_back(network->hasEdge(e, f) ? NodePair{e, f} : NodePair{f, e});
        }
        if (open.size() > 10) continue;
        std::vector<std::string> expected = {network->getStructureString(0)};
        for (unsigned long mask = 1; mask < (1ul << open.size()); ++mask) {
            for (size_t k = 0; k < open.size(); ++k) {
                auto [from, to] = open[k];
                if (mask >> k & 1) std::swap(from, to);
                network->removeEdge(to, from);
                network->addEdge(from, to);
            }
            if (!network->hasLoop() && network->getPDAGString() == pdag) expected.push_back(network->getStructureString(0));
        }
        for (const auto& [from, to] : open) {
            network->removeEdge(to, from);
            network->addEdge(from, to);
        }
        EXPECT_EQ(equivalentList(*network), expected);
        if (expected.size() > 1) ++withSeveral;
    }
    EXPECT_GE(withSeveral, 20);
}

// ---- edge recall ----

TEST(EquivalentEdgeRecall, UndirectedEdgesCountEitherWay) {
    struct Case {
        const char* name;
        Edges a, b;
        bool usePdagOfA;
        double added;
    };
    const std::vector<Case> cases = {
        {"ReversedUndirectedEdge", {{"a", "b"}}, {{"b", "a"}}, true, 1.0},
        {"MissingEdge", {{"a", "b"}}, {}, true, 0.0},
        {"NoEdgesInA", {}, {{"a", "b"}}, true, 1.0},
        // The edges of a v-structure are directed: the reversed one is not found.
        {"VStructureIsDirected", {{"a", "c"}, {"b", "c"}}, {{"c", "a"}, {"b", "c"}}, true, 0.5},
        // With B's PDAG (a|c)(b|c) the same reversed edges count.
        {"PdagOfB", {{"a", "c"}, {"b", "c"}}, {{"c", "a"}, {"c", "b"}}, false, 1.0},
        {"PdagOfAForTheSamePair", {{"a", "c"}, {"b", "c"}}, {{"c", "a"}, {"c", "b"}}, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AllNodeData store;
        addVariables(store, {"a", "b", "c"});
        auto a = makeNetwork(store, c.a);
        auto b = makeNetwork(store, c.b);
        double total = 2.0;
        Network::addEquivalentEdgeRecall(*a, *b, total, "", c.usePdagOfA);
        EXPECT_DOUBLE_EQ(total, 2.0 + c.added);
    }
}

TEST(EquivalentEdgeRecall, PrefixNamesTheNodesOfB) {
    AllNodeData store;
    addVariables(store, {"a", "b", "c", "s-a", "s-b", "s-c"});
    auto a = makeNetwork(store, {{"a", "b"}, {"b", "c"}});
    auto b = makeNetwork(store, {{"s-b", "s-a"}, {"s-c", "s-b"}});
    double total = 0;
    Network::addEquivalentEdgeRecall(*a, *b, total, "s-", true);
    EXPECT_DOUBLE_EQ(total, 1.0);
    // The parsed pairs stay with the network whose PDAG was used.
    EXPECT_EQ(a->pdagUndirectedEdges, (std::vector<std::pair<std::string, std::string>>{{"a", "b"}, {"b", "c"}}));
    EXPECT_TRUE(b->pdagUndirectedEdges.empty());
}

TEST(EquivalentEdgeRecall, FactorParentCountsEveryLevelEdge) {
    AllNodeData store;
    addFactor(store, "F");
    addVariables(store, {"c", "d"});
    auto a = makeNetwork(store, {{"F", "c"}, {"c", "d"}});
    auto b = makeNetwork(store, {{"F", "c"}});
    double total = 0;
    // A's edges: F -> c, "F x" -> c (both shown as F -> c, found) and c -> d (missing): 2 of 3.
    Network::addEquivalentEdgeRecall(*a, *b, total, "", true);
    EXPECT_DOUBLE_EQ(total, 2.0 / 3.0);
}

}  // namespace
}  // namespace tarnwick
