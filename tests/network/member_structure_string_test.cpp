// Structure strings written for orientations of chosen edges, against the
// network's own structure string once the network is set to each orientation.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/graph_fixtures.hpp"
#include "network/member_structure_string.hpp"

namespace tarnwick {
namespace {

using testing::addFactor;
using testing::addVariables;
using testing::makeNetwork;

void orient(Network& network, const std::vector<ReversibleEdge>& edges, const std::vector<uint8_t>& reversed) {
    for (size_t k = 0; k < edges.size(); ++k) {
        const unsigned from = reversed[k] ? edges[k].to : edges[k].from;
        const unsigned to = reversed[k] ? edges[k].from : edges[k].to;
        if (network.hasEdge(to, from)) network.removeEdge(to, from);
        if (!network.hasEdge(from, to)) network.addEdge(from, to);
    }
}

// Random DAGs of 12 to 60 nodes, some with factors (whose level nodes have
// no block and no name as parents), some with names that are prefixes of
// others, some with two nodes shown under one name (so that two blocks can
// be equal); random edges that may point either way are made changeable
// (a factor's edges may not, as with the reversible edges of a class).
TEST(MemberStructureString, MatchesTheNetworksStringForEveryAcyclicOrientation) {
    std::mt19937 random(99);
    int compared = 0;
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        AllNodeData store;
        const unsigned n = 12 + random() % 49;
        if (round % 3 == 0) addFactor(store, "F");
        if (round % 3 == 0) addFactor(store, "G");
        std::vector<std::string> names;
        for (unsigned i = 0; i < n; ++i) names.push_back(round % 2 ? cat("v", i) : std::string(1 + i % 3, static_cast<char>('a' + i / 3 % 26)) + cat(i / 78));
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        addVariables(store, names);
        auto network = makeNetwork(store, {});
        std::vector<unsigned> ids;
        for (const auto& [id, node] : network->nodes) ids.push_back(id);
        std::shuffle(ids.begin(), ids.end(), random);   // edges run forward in this order
        const unsigned density = 5 + random() % 20;
        for (size_t i = 0; i < ids.size(); ++i)
            for (size_t j = i + 1; j < ids.size(); ++j)
                if (random() % 100 < density && network->canHaveEdge(ids[i], ids[j])) network->addEdge(ids[i], ids[j]);
        if (round % 4 == 1) {
            Node* last = network->nodes.rbegin()->second.get();
            last->displayName = std::next(network->nodes.rbegin())->second->getDisplayName();
        }
        std::vector<ReversibleEdge> edges;
        for (const auto& [id, node] : network->nodes)
            for (const auto& [pid, parent] : node->parents)
                if (random() % 3 == 0 && network->canHaveEdge(pid, id) && network->canHaveEdge(id, pid)) edges.push_back({pid, id});
        std::shuffle(edges.begin(), edges.end(), random);
        MemberStructureString strings(*network, edges);

        const std::string asItIs = network->getStructureString(0);
        std::vector<uint8_t> reversed(edges.size(), 0);
        EXPECT_EQ(strings.write(reversed), asItIs);
        for (int t = 0; t < 40; ++t) {
            for (auto& r : reversed) r = random() % 2;
            orient(*network, edges, reversed);
            if (!network->hasLoop()) {
                ++compared;
                EXPECT_EQ(strings.write(reversed), network->getStructureString(0));
            }
            std::fill(reversed.begin(), reversed.end(), 0);
            orient(*network, edges, reversed);
        }
        EXPECT_EQ(network->getStructureString(0), asItIs);
    }
    EXPECT_GE(compared, 1000);
}

}  // namespace
}  // namespace tarnwick
