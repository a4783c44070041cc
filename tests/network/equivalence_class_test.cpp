// The walk over a network's equivalence class: its lists against the plain
// counter over every orientation, the sizes of classes whose members can be
// counted by hand, and the edge counts against what the listed networks hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "data/all_node_data.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/equivalent_networks.hpp"
#include "network/graph_fixtures.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::addFactor;
using testing::addVariables;
using testing::Edges;
using testing::makeNetwork;
using testing::ScratchDir;

// ---- the reference: every orientation of the reversible edges in turn ----

using EdgeCountMap = std::map<std::pair<unsigned, unsigned>, uint64_t>;   // (from, to) -> members

struct Counted {
    std::vector<std::string> networks;   // the network itself first, then in counter order
    EdgeCountMap edges;                  // edges of all the listed networks
    size_t reversible = 0;
};

void tallyEdges(const Network& network, EdgeCountMap& edges) {
    for (const auto& [id, node] : network.nodes)
        for (const auto& [pid, parent] : node->parents) ++edges[{pid, id}];
}

// Reversible edges as the equivalent-network listing chooses them: undirected
// PDAG edges between two discrete or two other nodes, whitelisted neither
// way, allowed both ways, held by the network, each once.
std::vector<NodePair> reversibleEdges(Network& network, const std::string& pdag, const std::string& prefix) {
    network.parsePDAGUndirectedEdges(pdag);
    std::vector<NodePair> edges;
    for (const auto& [x, y] : network.pdagUndirectedEdges) {
        const unsigned e = network.allNodeData->getDataNumber(prefix + x);
        const unsigned f = network.allNodeData->getDataNumber(prefix + y);
        const bool reversible = network.getNode(e)->isDiscrete == network.getNode(f)->isDiscrete &&
                                !network.constraints.whitelistEdges.count({e, f}) && !network.constraints.whitelistEdges.count({f, e}) &&
                                network.canHaveEdge(e, f) && network.canHaveEdge(f, e) &&
                                (network.hasEdge(e, f) || network.hasEdge(f, e));
        const NodePair edge = network.hasEdge(e, f) ? NodePair{e, f} : NodePair{f, e};
        if (reversible && std::find(edges.begin(), edges.end(), edge) == edges.end()) edges.push_back(edge);
    }
    network.pdagUndirectedEdges.clear();
    return edges;
}

// Tries all 2^k - 1 orientations like a binary counter, the first edge the
// lowest digit, and keeps those without a loop whose PDAG string is the network's.
Counted countThroughEveryOrientation(Network& network, const std::string& prefix, size_t maxReversible) {
    Counted counted;
    const std::string pdag = network.getPDAGString();
    // Names that the PDAG text does not give back whole stop the listing
    // with the store's error; such networks are not compared.
    network.parsePDAGUndirectedEdges(pdag);
    for (const auto& [x, y] : network.pdagUndirectedEdges)
        if (!network.allNodeData->findDataNumber(prefix + x) || !network.allNodeData->findDataNumber(prefix + y)) return counted;
    const std::vector<NodePair> open = reversibleEdges(network, pdag, prefix);
    counted.reversible = open.size();
    if (open.size() > maxReversible) return counted;
    counted.networks.push_back(network.getStructureString(0));
    tallyEdges(network, counted.edges);
    auto orient = [&](unsigned long mask) {
        for (size_t k = 0; k < open.size(); ++k) {
            auto [from, to] = open[k];
            if (mask >> k & 1) std::swap(from, to);
            if (network.hasEdge(to, from)) network.removeEdge(to, from);
            if (!network.hasEdge(from, to)) network.addEdge(from, to);
        }
    };
    for (unsigned long mask = 1; mask < (1ul << open.size()); ++mask) {
        orient(mask);
        if (!network.hasLoop() && network.getPDAGString() == pdag) {
            counted.networks.push_back(network.getStructureString(0));
            tallyEdges(network, counted.edges);
        }
    }
    orient(0);
    return counted;
}

EdgeCountMap asMap(const std::vector<EdgeMembers>& edges) {
    EdgeCountMap map;
    for (const EdgeMembers& e : edges) map[{e.from, e.to}] = e.members;
    return map;
}

// Strength and direction shares of each edge key over a list of structure
// strings, read back from the strings: the key is the two names joined by a
// tab, smaller first; the direction counts the edge from the key's first name.
std::map<std::string, std::pair<double, double>> sharesFromStrings(const std::vector<std::string>& networks) {
    std::map<std::string, std::pair<double, double>> shares;
    for (const std::string& s : networks) {
        size_t from = 0;
        for (;;) {
            const size_t open = s.find('[', from), close = s.find(']', from);
            if (open == std::string::npos || close == std::string::npos) break;
            const std::string block = s.substr(open + 1, close - open - 1);
            from = close + 1;
            const size_t bar = block.find('|');
            if (bar == std::string::npos) continue;
            const std::string child = block.substr(0, bar);
            size_t start = bar + 1;
            for (;;) {
                const size_t colon = block.find(':', start);
                const std::string parent = block.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
                const bool forward = parent < child;
                auto& share = shares[forward ? parent + "\t" + child : child + "\t" + parent];
                share.first += 1;
                if (forward) share.second += 1;
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
        }
    }
    for (auto& [key, share] : shares) {
        share.first /= static_cast<double>(networks.size());
        share.second /= static_cast<double>(networks.size());
    }
    return shares;
}

// The same shares from the edge counts, level edges of factors left out as
// the structure strings leave them out.
std::map<std::string, std::pair<double, double>> sharesFromCounts(const Network& network, const EquivalentEdgeCounts& counts) {
    std::map<std::string, std::pair<uint64_t, uint64_t>> sums;
    for (const EdgeMembers& e : counts.edges) {
        if (network.getNode(e.from)->isFactorLevel() || network.getNode(e.to)->isFactorLevel()) continue;
        const std::string parent = network.getNode(e.from)->getDisplayName();
        const std::string child = network.getNode(e.to)->getDisplayName();
        const bool forward = parent < child;
        auto& sum = sums[forward ? parent + "\t" + child : child + "\t" + parent];
        sum.first += e.members;
        if (forward) sum.second += e.members;
    }
    std::map<std::string, std::pair<double, double>> shares;
    const double size = static_cast<double>(counts.members);
    for (const auto& [key, sum] : sums)
        shares[key] = {static_cast<double>(sum.first) / size, static_cast<double>(sum.second) / size};
    return shares;
}

// ---- random networks ----

// Names with "<", ":" or a space, or unbalanced parentheses, under which the
// walk compares whole PDAG strings.
bool pdagCannotBeReadBack(const Network& network) {
    for (const auto& [id, node] : network.nodes) {
        const std::string name = node->getDisplayName();
        int depth = 0;
        for (char c : name) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (name.find_first_of("<: ") != std::string::npos || depth != 0) return true;
    }
    return false;
}

struct RandomNetwork {
    AllNodeData store;
    std::unique_ptr<NetworkBNLearn> network;
    std::string prefix;
    bool namesParse = true;   // structure strings can be read back into names
};

// 4 to 10 nodes of two continuous inputs and one discrete one, sometimes a
// factor, names that now and then hold PDAG punctuation, analysis-copy names
// shown without their prefix, and random edge constraints.
std::unique_ptr<RandomNetwork> randomNetwork(std::mt19937& random, int round) {
    auto r = std::make_unique<RandomNetwork>();
    auto chance = [&](unsigned percent) { return random() % 100 < percent; };
    const int n = 4 + static_cast<int>(random() % 7);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(std::string(1, static_cast<char>('a' + i)));
    if (round % 4 == 3) {
        static const std::vector<std::string> odd = {"e(1)", "(g)", "b c", "p:q", "u<v", "(w", "z)", "m n"};
        names[random() % names.size()] = odd[random() % odd.size()];
        names[random() % names.size()] = odd[random() % odd.size()];
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        r->namesParse = false;
    }
    std::shuffle(names.begin(), names.end(), random);
    if (round % 5 == 1) r->prefix = "s-";

    std::vector<std::string> variables;   // in id order
    if (round % 4 == 2) {
        addFactor(r->store, r->prefix + "F");
        variables.push_back(r->prefix + "F");
    }
    for (const std::string& name : names) {
        const unsigned kind = static_cast<unsigned>(random() % 6);
        if (kind == 0) {
            auto d = std::make_unique<DiscreteData>(r->prefix + name, 3);
            d->addValue("u", false);
            r->store.addData(std::move(d));
        } else {
            addVariables(r->store, {r->prefix + name}, kind < 4 ? 1 : 2);
        }
        variables.push_back(r->prefix + name);
    }

    // Edges follow the id order of a shuffled list, so the network has no loop.
    std::vector<std::string> order = variables;
    std::shuffle(order.begin(), order.end(), random);
    if (round % 4 == 2) std::stable_partition(order.begin(), order.end(), [&](const std::string& v) { return v == r->prefix + "F"; });
    Edges edges;
    const unsigned density = 30 + static_cast<unsigned>(random() % 40);
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j)
            if (chance(density)) edges.push_back({order[i], order[j]});
    r->network = makeNetwork(r->store, edges);
    Network& net = *r->network;
    for (auto& [id, node] : net.nodes)
        if (!r->prefix.empty() && !node->isFactor() && !node->isFactorLevel()) node->displayName = node->name.substr(r->prefix.size());

    if (round % 3 != 1) {
        // Two nodes shown under one name, so that their v-structure texts can
        // coincide, or each under the other's name, so that the PDAG's names
        // lead to other nodes than those that hold its edges.
        Node* last = net.nodes.rbegin()->second.get();
        Node* other = std::next(net.nodes.rbegin())->second.get();
        if (!last->isFactorLevel() && !other->isFactorLevel() && !last->isFactor() && !other->isFactor()) {
            const std::string lastName = last->getDisplayName();
            last->displayName = other->getDisplayName();
            if (round % 3 == 2) other->displayName = lastName;
            r->namesParse = false;
        }
    }
    if (chance(30)) net.setEdgeTypes({{2, 1}});
    if (chance(20)) net.setEdgeTypes({{1, 2}, {3, 1}});
    std::vector<NodePair> held;
    for (const auto& [id, node] : net.nodes)
        for (const auto& [pid, parent] : node->parents) held.push_back({pid, id});
    if (!held.empty()) {
        if (chance(30)) net.constraints.whitelistEdges.insert(held[random() % held.size()]);
        if (chance(20)) {
            const NodePair e = held[random() % held.size()];
            net.constraints.whitelistEdges.insert({e.second, e.first});
        }
        if (chance(30)) {
            const NodePair e = held[random() % held.size()];
            net.constraints.blacklistEdges.insert({e.second, e.first});
        }
    }
    const unsigned ids = static_cast<unsigned>(net.nodes.size());
    if (chance(15)) net.constraints.noParentNodes.insert(1 + static_cast<unsigned>(random() % ids));
    if (chance(15)) net.constraints.noChildNodes.insert(1 + static_cast<unsigned>(random() % ids));
    return r;
}

TEST(EquivalenceClass, WalkListsWhatTheCounterFindsOnRandomNetworks) {
    std::mt19937 random(20240611);
    int compared = 0, withSeveral = 0, oddNames = 0, unreadable = 0, largest = 0, withFactor = 0;
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        auto r = randomNetwork(random, round);
        Network& net = *r->network;
        const Counted expected = countThroughEveryOrientation(net, r->prefix, 14);
        if (expected.networks.empty()) continue;   // too many reversible edges for the counter, or names it cannot read
        ++compared;
        if (expected.networks.size() > 1) ++withSeveral;
        if (!r->namesParse && expected.networks.size() > 1) ++oddNames;
        if (expected.networks.size() > 1 && pdagCannotBeReadBack(net)) ++unreadable;
        if (round % 4 == 2) ++withFactor;
        largest = std::max(largest, static_cast<int>(expected.reversible));

        EdgeCountMap before;
        tallyEdges(net, before);
        const std::string structure = net.getStructureString(0);
        SCOPED_TRACE(structure);

        std::vector<std::string> list;
        const unsigned count = net.outputEquivalentNetworks(true, list, r->prefix);
        EXPECT_EQ(list, expected.networks);
        EXPECT_EQ(count, expected.networks.size());
        EXPECT_EQ(countEquivalentNetworks(net, r->prefix), expected.networks.size());
        const EquivalentEdgeCounts counts = countEquivalentEdges(net, r->prefix);
        EXPECT_EQ(counts.members, expected.networks.size());
        EXPECT_EQ(asMap(counts.edges), expected.edges);
        if (r->namesParse) {
            EXPECT_EQ(sharesFromCounts(net, counts), sharesFromStrings(list));
        }

        EdgeCountMap after;
        tallyEdges(net, after);
        EXPECT_EQ(after, before);
        EXPECT_EQ(net.getStructureString(0), structure);
        EXPECT_TRUE(net.pdagUndirectedEdges.empty());
    }
    // The rounds must cover what they are meant to.
    EXPECT_GE(compared, 800);
    EXPECT_GE(withSeveral, 300);
    EXPECT_GE(oddNames, 100);
    EXPECT_GE(unreadable, 30);
    EXPECT_GE(withFactor, 200);
    EXPECT_GE(largest, 13);
}

// Networks of two to four separate groups of nodes, joined by a few edges
// that run forward in a global order and are often whitelisted or pointed
// by edge types, so that the counts can take each group apart.
TEST(EquivalenceClass, CountsOverGroupsMatchTheCounter) {
    std::mt19937 random(515);
    int compared = 0, several = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        AllNodeData store;
        const unsigned groups = 2 + random() % 3;
        std::vector<std::vector<std::string>> names(groups);
        std::vector<std::string> all;
        for (unsigned g = 0; g < groups; ++g)
            for (unsigned i = 0, size = 2 + random() % 4; i < size; ++i) {
                names[g].push_back(std::string(1, static_cast<char>('a' + g)) + std::to_string(i));
                all.push_back(names[g].back());
            }
        for (const std::string& name : all) addVariables(store, {name}, random() % 5 == 0 ? 2 : 1);
        Edges edges;
        for (const auto& group : names)
            for (size_t i = 0; i < group.size(); ++i)
                for (size_t j = i + 1; j < group.size(); ++j)
                    if (random() % 100 < 60) edges.push_back({group[i], group[j]});
        for (unsigned t = 0, joins = random() % 4; t < joins; ++t) {
            const unsigned g = random() % (groups - 1);
            const unsigned h = g + 1 + random() % (groups - 1 - g);
            edges.push_back({names[g][random() % names[g].size()], names[h][random() % names[h].size()]});
        }
        auto network = makeNetwork(store, edges);
        if (random() % 2) network->setEdgeTypes({{1, 2}});
        for (size_t t = 0; t < edges.size(); ++t)
            if (random() % 6 == 0)
                network->constraints.whitelistEdges.insert({store.getDataNumber(edges[t].first), store.getDataNumber(edges[t].second)});

        const Counted expected = countThroughEveryOrientation(*network, "", 14);
        if (expected.networks.empty()) continue;
        ++compared;
        if (expected.networks.size() > 1) ++several;
        const std::string structure = network->getStructureString(0);
        EXPECT_EQ(countEquivalentNetworks(*network, ""), expected.networks.size());
        const EquivalentEdgeCounts counts = countEquivalentEdges(*network, "");
        EXPECT_EQ(counts.members, expected.networks.size());
        EXPECT_EQ(asMap(counts.edges), expected.edges);
        EXPECT_EQ(sharesFromCounts(*network, counts), sharesFromStrings(expected.networks));
        EXPECT_EQ(network->getStructureString(0), structure);
    }
    EXPECT_GE(compared, 350);
    EXPECT_GE(several, 250);
}

TEST(EquivalenceClass, FileFormWritesTheSameNetworks) {
    std::mt19937 random(7);
    ScratchDir dir;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        auto r = randomNetwork(random, round);
        r->prefix.clear();   // the file form looks nodes up by their own names
        for (auto& [id, node] : r->network->nodes) node->displayName.clear();
        const Counted expected = countThroughEveryOrientation(*r->network, "", 14);
        if (expected.networks.empty()) continue;
        std::string text = "Partially_directed_graph_(PDAG):\n" + r->network->getPDAGString() + "\nNetwork(s):\n";
        for (const std::string& s : expected.networks) text += s + "\n";
        std::vector<std::string> unused;
        EXPECT_EQ(r->network->outputEquivalentNetworks(false, unused, dir.file("eq.dat")), expected.networks.size());
        EXPECT_EQ(dir.read("eq.dat"), text);
    }
}

// ---- classes whose size is known ----

struct SizeCase {
    const char* name;
    unsigned nodes;
    Edges edges;   // over nodes named n1, n2, ...
    uint64_t members;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

std::string nodeName(unsigned i) {
    std::string name(1, 'n');
    name += std::to_string(i);
    return name;
}

Edges completeGraph(unsigned first, unsigned last) {
    Edges edges;
    for (unsigned i = first; i <= last; ++i)
        for (unsigned j = i + 1; j <= last; ++j) edges.push_back({nodeName(i), nodeName(j)});
    return edges;
}

Edges path(unsigned first, unsigned last) {
    Edges edges;
    for (unsigned i = first; i < last; ++i) edges.push_back({nodeName(i), nodeName(i + 1)});
    return edges;
}

Edges joined(Edges a, const Edges& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class ClassSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ClassSize, CountsAndListsEveryMember) {
    const SizeCase& c = GetParam();
    AllNodeData store;
    std::vector<std::string> names;
    for (unsigned i = 1; i <= c.nodes; ++i) names.push_back(nodeName(i));
    addVariables(store, names);
    auto network = makeNetwork(store, c.edges);
    EXPECT_EQ(countEquivalentNetworks(*network, ""), c.members);
    const EquivalentEdgeCounts counts = countEquivalentEdges(*network, "");
    EXPECT_EQ(counts.members, c.members);
    if (c.members <= 50000) {
        std::vector<std::string> list;
        EXPECT_EQ(network->outputEquivalentNetworks(true, list, ""), c.members);
        std::vector<std::string> sorted = list;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end()) << "a network listed twice";
    }
}

// Every acyclic orientation of a complete graph is equivalent (n! of them);
// a tree has one member per choice of root; the members of separate parts
// multiply; an edge out of a v-structure's child is compelled, and so is all
// that hangs below it.
INSTANTIATE_TEST_SUITE_P(
    Classes, ClassSize,
    ::testing::Values(SizeCase{"SingleEdge", 2, {{"n1", "n2"}}, 2}, SizeCase{"PathOfTen", 10, path(1, 10), 10},
                      SizeCase{"Star", 6, {{"n1", "n2"}, {"n1", "n3"}, {"n1", "n4"}, {"n1", "n5"}, {"n1", "n6"}}, 6},
                      SizeCase{"CompleteFive", 5, completeGraph(1, 5), 120},
                      SizeCase{"CompleteEight", 8, completeGraph(1, 8), 40320},
                      SizeCase{"CompleteSixAndPathOfSeven", 13, joined(completeGraph(1, 6), path(7, 13)), 720 * 7},
                      SizeCase{"TwoCompleteFivesAndAPath", 16, joined(joined(completeGraph(1, 5), completeGraph(6, 10)), path(11, 16)),
                               120 * 120 * 6},
                      SizeCase{"CompelledBelowAVStructure", 8, joined({{"n1", "n3"}, {"n2", "n3"}}, path(3, 8)), 1},
                      // n3 <- n1, n2; n3 -> n4 compelled; n4 - n5 - n6 a complete triangle with n4's edges
                      // compelled out of it, n5 - n6 left open.
                      SizeCase{"CompelledIntoATriangle", 6,
                               {{"n1", "n3"}, {"n2", "n3"}, {"n3", "n4"}, {"n4", "n5"}, {"n4", "n6"}, {"n5", "n6"}}, 2}),
    [](const ::testing::TestParamInfo<SizeCase>& i) { return i.param.name; });

// Chains of ten nodes side by side: 10^chains members, counted at once;
// 10^20 does not fit the count and stops the run.
TEST(EquivalenceClass, CountsOfSeparateChainsMultiply) {
    for (unsigned chains : {19u, 20u}) {
        AllNodeData store;
        std::vector<std::string> names;
        for (unsigned i = 1; i <= 10 * chains; ++i) names.push_back(nodeName(i));
        addVariables(store, names);
        Edges edges;
        for (unsigned c = 0; c < chains; ++c) edges = joined(edges, path(10 * c + 1, 10 * c + 10));
        auto network = makeNetwork(store, edges);
        if (chains == 20) {
            EXPECT_FATAL(countEquivalentNetworks(*network, ""), "more than 18446744073709551615 members");
            continue;
        }
        const uint64_t members = 10000000000000000000ull;
        EXPECT_EQ(countEquivalentNetworks(*network, ""), members);
        // In a chain of ten, the edge from its i-th node to the next points that way for roots 1 ... i.
        const EquivalentEdgeCounts counts = countEquivalentEdges(*network, "");
        EXPECT_EQ(counts.members, members);
        for (const EdgeMembers& e : counts.edges) {
            const uint64_t i = std::min(e.from, e.to) % 10;
            EXPECT_EQ(e.members, (e.from < e.to ? i : 10 - i) * (members / 10)) << e.from << " -> " << e.to;
        }
        EXPECT_EQ(counts.edges.size(), 2u * 9 * chains);
    }
}

// a -> b -> c: the members are a -> b -> c, b -> a plus b -> c, c -> b -> a.
TEST(EquivalenceClass, EdgeCountsOfAChain) {
    AllNodeData store;
    addVariables(store, {"a", "b", "c"});
    auto network = makeNetwork(store, {{"a", "b"}, {"b", "c"}});
    const EquivalentEdgeCounts counts = countEquivalentEdges(*network, "");
    EXPECT_EQ(counts.members, 3u);
    EXPECT_EQ(asMap(counts.edges), (EdgeCountMap{{{1, 2}, 1}, {{2, 1}, 2}, {{2, 3}, 2}, {{3, 2}, 1}}));
    // Ordered by child, then parent.
    std::vector<std::pair<unsigned, unsigned>> order;
    for (const EdgeMembers& e : counts.edges) order.push_back({e.from, e.to});
    EXPECT_EQ(order, (std::vector<std::pair<unsigned, unsigned>>{{2, 1}, {1, 2}, {3, 2}, {2, 3}}));
}

// A factor's edges and the level edges it brings are never reversed: all members hold them.
TEST(EquivalenceClass, EdgeCountsKeepFactorEdges) {
    AllNodeData store;
    addFactor(store, "F");
    addVariables(store, {"c", "d"});
    auto network = makeNetwork(store, {{"F", "c"}, {"c", "d"}});
    const EquivalentEdgeCounts counts = countEquivalentEdges(*network, "");
    // F -> c and its level edge make the v-structure c<F:F, which fixes c -> d too.
    EXPECT_EQ(counts.members, 1u);
    EXPECT_EQ(asMap(counts.edges), (EdgeCountMap{{{1, 3}, 1}, {{2, 3}, 1}, {{3, 4}, 1}}));
}

}  // namespace
}  // namespace tarnwick
