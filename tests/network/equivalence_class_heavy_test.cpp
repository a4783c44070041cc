// A class of over a million members: a complete graph over nine nodes (9!
// acyclic orientations, all equivalent) beside a chain of three (three
// roots), 1,088,640 members in all. The file form lists them all with memory
// bounded by the network, the counts agree, and every listed network is a
// different one.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>

#include "data/all_node_data.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/equivalent_networks.hpp"
#include "network/graph_fixtures.hpp"
#include "support/test_support.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define TARNWICK_MEMORY_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARNWICK_MEMORY_UNDER_SANITIZER 1
#endif
#endif

namespace tarnwick {
namespace {

using testing::addVariables;
using testing::Edges;
using testing::makeNetwork;
using testing::ScratchDir;

size_t peakResidentBytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<size_t>(u.ru_maxrss) * 1024;
}

TEST(EquivalenceClassHeavy, MillionMembersListedWithBoundedMemory) {
    AllNodeData store;
    addVariables(store, {"a", "b", "c", "d", "e", "f", "g", "h", "i", "x", "y", "z"});
    Edges edges;
    const std::string clique = "abcdefghi";
    for (size_t p = 0; p < clique.size(); ++p)
        for (size_t q = p + 1; q < clique.size(); ++q) edges.push_back({std::string(1, clique[p]), std::string(1, clique[q])});
    edges.push_back({"x", "y"});
    edges.push_back({"y", "z"});
    auto network = makeNetwork(store, edges);
    const std::string structure = network->getStructureString(0);
    constexpr uint64_t kMembers = 362880ull * 3;

    EXPECT_EQ(countEquivalentNetworks(*network, ""), kMembers);
    // Of the three roots of the chain, x -> y holds with root x only, y -> z with x and y.
    const EquivalentEdgeCounts counts = countEquivalentEdges(*network, "");
    EXPECT_EQ(counts.members, kMembers);
    std::map<std::pair<unsigned, unsigned>, uint64_t> chain;
    for (const EdgeMembers& e : counts.edges)
        if (e.from >= 10 && e.to >= 10) chain[{e.from, e.to}] = e.members;
    const uint64_t perRoot = 362880;
    EXPECT_EQ(chain, (std::map<std::pair<unsigned, unsigned>, uint64_t>{
                         {{10, 11}, perRoot}, {{11, 10}, 2 * perRoot}, {{11, 12}, 2 * perRoot}, {{12, 11}, perRoot}}));
    // Any two nodes of the complete graph are joined one way in half of the members.
    for (const EdgeMembers& e : counts.edges) {
        if (e.from < 10 && e.to < 10) {
            EXPECT_EQ(e.members, kMembers / 2);
        }
    }

    ScratchDir dir;
    const size_t before = peakResidentBytes();
    std::vector<std::string> unused;
    EXPECT_EQ(network->outputEquivalentNetworks(false, unused, dir.file("eq.dat")), kMembers);
    const size_t growth = peakResidentBytes() - before;
#ifndef TARNWICK_MEMORY_UNDER_SANITIZER
    // The strings alone would take over 60 MB.
    EXPECT_LT(growth, size_t{16} << 20);
#else
    (void)growth;
#endif
    EXPECT_EQ(network->getStructureString(0), structure);

    std::ifstream in(dir.file("eq.dat"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "Partially_directed_graph_(PDAG):");
    std::getline(in, line);
    EXPECT_EQ(line, network->getPDAGString());
    std::getline(in, line);
    EXPECT_EQ(line, "Network(s):");
    std::getline(in, line);
    EXPECT_EQ(line, structure);
    std::vector<size_t> hashes{std::hash<std::string>()(line)};
    while (std::getline(in, line)) hashes.push_back(std::hash<std::string>()(line));
    EXPECT_EQ(hashes.size(), kMembers);
    std::sort(hashes.begin(), hashes.end());
    EXPECT_EQ(std::adjacent_find(hashes.begin(), hashes.end()), hashes.end()) << "a network listed twice";
}

}  // namespace
}  // namespace tarnwick
