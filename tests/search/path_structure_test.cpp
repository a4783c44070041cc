// The structure strings of search path lines, kept from line to line, equal
// the network's own structure string after every step of a random walk of
// moves (names whose blocks order differently from the names themselves, a
// factor with its level node, layers that rise and fall), through a loop
// and back.

#include <gtest/gtest.h>

#include <random>

#include "network/graph_fixtures.hpp"
#include "search/moves.hpp"
#include "search/path_structure.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

TEST(PathStructure, EqualsTheNetworksStructureStringAfterEveryMove) {
    testing::quietProcess();
    AllNodeData store;
    // "a" < "a!" as names, but "[a!]" < "[a]" as blocks; "B" sorts before "a".
    testing::addVariables(store, {"a", "a!", "ab", "B", "c", "d", "e", "g"});
    testing::addFactor(store, "f");
    auto network = testing::makeNetwork(store, {{"a", "c"}, {"f", "d"}});
    std::vector<unsigned> ids;
    for (const auto& [id, node] : network->nodes)
        if (!node->isFactorLevel()) ids.push_back(id);

    PathStructure structure;
    EXPECT_EQ(structure.of(*network), network->getStructureString(0));
    std::mt19937 rng(17);
    unsigned edgesSeen = 0;
    for (int step = 0; step < 300; ++step) {
        const unsigned from = ids[rng() % ids.size()], to = ids[rng() % ids.size()];
        if (from == to) continue;
        const MoveKind kind = makeMove(*network, from, to);
        if (kind != MoveKind::Removal && network->edgeClosesLoop(from, to)) undoMove(*network, from, to, kind);
        ASSERT_EQ(structure.of(*network), network->getStructureString(0)) << "step " << step;
        edgesSeen = std::max(edgesSeen, network->countNodesAndEdges().edges);
    }
    EXPECT_GE(edgesSeen, 8u);

    // A loop is left to the network's own string, and the lines after it are kept again.
    network = testing::makeNetwork(store, {{"a", "c"}, {"c", "e"}});
    PathStructure again;
    EXPECT_EQ(again.of(*network), network->getStructureString(0));
    network->addEdgeByName("e", "a");
    EXPECT_EQ(again.of(*network), network->getStructureString(0));
    network->removeEdge(store.getDataNumber("e"), store.getDataNumber("a"));
    EXPECT_EQ(again.of(*network), network->getStructureString(0));
    network->addEdgeByName("g", "e");
    EXPECT_EQ(again.of(*network), network->getStructureString(0));
}

}  // namespace
}  // namespace tarnwick
