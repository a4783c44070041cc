// Networks equivalent to a network, the size of its class and the edge
// shares over it, and the edge recall that treats the edges an equivalence
// class leaves undirected as found either way.
//
// The reversible edges are the undirected PDAG edges whose two ends are both
// discrete or both not, that are not whitelisted either way, and that the
// constraints allow in both directions; the walk over their orientations is
// in EquivalenceClassWalk.

#include "network/equivalent_networks.hpp"

#include <algorithm>
#include <set>

#include "data/all_node_data.hpp"
#include "frame/output_file.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// The reversible edges of the PDAG `pdag`, in the order of its undirected
// edges; each is recorded in the direction the network has it.
std::vector<ReversibleEdge> reversibleEdges(Network& network, const std::string& pdag, const std::string& prefix) {
    network.parsePDAGUndirectedEdges(pdag);
    std::vector<ReversibleEdge> edges;
    std::set<NodePair> recorded;
    for (const auto& [x, y] : network.pdagUndirectedEdges) {
        const unsigned e = network.allNodeData->getDataNumber(prefix + x);
        const unsigned f = network.allNodeData->getDataNumber(prefix + y);
        if (network.getNode(e)->isDiscrete != network.getNode(f)->isDiscrete) continue;
        if (network.constraints.whitelistEdges.count({e, f}) || network.constraints.whitelistEdges.count({f, e})) continue;
        if (!network.canHaveEdge(e, f) || !network.canHaveEdge(f, e)) continue;
        // Only an edge the network holds can be reversed, and each one once.
        if (!network.hasEdge(e, f) && !network.hasEdge(f, e)) continue;
        if (!recorded.insert({std::min(e, f), std::max(e, f)}).second) continue;
        edges.push_back(network.hasEdge(e, f) ? ReversibleEdge{e, f} : ReversibleEdge{f, e});
    }
    network.pdagUndirectedEdges.clear();
    return edges;
}

EquivalenceClassWalk walkOver(Network& network, const std::string& prefix) {
    std::string pdag = network.getPDAGString();
    std::vector<ReversibleEdge> edges = reversibleEdges(network, pdag, prefix);
    return EquivalenceClassWalk(network, std::move(edges), std::move(pdag));
}

}  // namespace

unsigned Network::outputEquivalentNetworks(bool toList, std::vector<std::string>& list, const std::string& text) {
    const std::string pdag = getPDAGString();
    const std::string prefix = toList ? text : std::string();

    std::unique_ptr<OutputFile> file;
    if (toList) {
        list.push_back(getStructureString(0));
    } else {
        file = std::make_unique<OutputFile>(text);
        *file << "Partially_directed_graph_(PDAG):\n" << pdag << "\n" << "Network(s):\n" << getStructureString(0) << "\n";
    }

    std::vector<ReversibleEdge> edges = reversibleEdges(*this, pdag, prefix);
    EquivalenceClassWalk walk(*this, std::move(edges), pdag);
    // The network itself was written first; the walk meets it first too.
    const uint64_t count = walk.forEachMember([&](bool isNetworkItself, const std::string& structure) {
        if (isNetworkItself) return;
        if (toList) list.push_back(structure);
        else *file << structure << "\n";
    });
    if (file) file->close();
    return static_cast<unsigned>(count);
}

uint64_t countEquivalentNetworks(Network& network, const std::string& prefix) {
    return walkOver(network, prefix).countMembers();
}

EquivalentEdgeCounts countEquivalentEdges(Network& network, const std::string& prefix) {
    EquivalentEdgeCounts counts;
    counts.members = walkOver(network, prefix).countEdgeMembers(counts.edges);
    return counts;
}

void Network::addEquivalentEdgeRecall(Network& networkA, Network& networkB, double& total, const std::string& prefix,
                                      bool usePdagOfA) {
    Network& chosen = usePdagOfA ? networkA : networkB;
    chosen.parsePDAGUndirectedEdges(chosen.getPDAGString());
    std::set<std::string> undirected;
    for (const auto& [x, y] : chosen.pdagUndirectedEdges) undirected.insert(x + " " + y);

    unsigned edges = 0, found = 0;
    for (const auto& [id, node] : networkA.nodes) {
        const std::string child = node->getDisplayName();
        for (const auto& [pid, parent] : node->parents) {
            ++edges;
            const std::string parentName = parent->getDisplayName();
            if (networkB.hasEdgeByName(prefix + parentName, prefix + child)) {
                ++found;
            } else if ((undirected.count(child + " " + parentName) || undirected.count(parentName + " " + child)) &&
                       networkB.hasEdgeByName(prefix + child, prefix + parentName)) {
                ++found;
            }
        }
    }
    total += edges == 0 ? 1.0 : static_cast<double>(found) / edges;
}

}  // namespace tarnwick
