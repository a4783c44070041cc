/*
 * Tests each edge by scoring its head node with and without that parent, storing the statistic on
 * the head node, and later turns a stored statistic into a probability. calculateEdgeTests must
 * run before edgeSignificance, which only reads what was stored.
 */
#include "network/edge_tests.hpp"

#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "network/network.hpp"
#include "stats/distributions.hpp"

namespace tarnwick {

namespace {

// The score the test compares: the whole network's for a deal network, the
// node's own for a bnlearn one; with the number of parameters of the network.
double scoreFor(Network& network, Node& node, long long& parameters) {
    parameters = 0;
    const double score =
        network.kind() == NetworkKind::Deal ? network.calculateScore() : node.prepareAndCalculateScore(network.scoreContext());
    for (const auto& [id, n] : network.nodes) parameters += n->getNumberOfParameters();
    return score;
}

}  // namespace

void calculateEdgeTests(Network& network) {
    const ScoreType scoreType = network.scoreType;
    // The statistic is a likelihood ratio, so scoring switches to log-likelihood here and the
    // caller's score type is put back at the end.
    network.scoreType = ScoreType::LogLike;
    for (auto& [id, nodePtr] : network.nodes) {
        Node& node = *nodePtr;
        long long k = 0;
        const double s = scoreFor(network, node, k);
        node.edgeTests.clear();
        // A copy is walked because removing and adding edges changes node.parents.
        std::vector<std::pair<unsigned, Node*>> parents(node.parents.begin(), node.parents.end());
        for (const auto& [q, parent] : parents) {
            network.removeEdge(q, id);
            long long kWithout = 0;
            const double sWithout = scoreFor(network, node, kWithout);
            // Log-likelihoods of -100 with the edge and -103 without it give 2 * 3 = 6.
            node.edgeTests[q] = EdgeTest{2 * (s - sWithout), static_cast<int32_t>(k - kWithout)};
            // The parent goes back before the next one is removed, so each test drops one edge
            // from the full network.
            network.addParentWithFactor(node, *parent);
        }
    }
    network.scoreType = scoreType;
}

double edgeSignificance(Network& network, const std::string& fromName, const std::string& toName) {
    const unsigned from = network.allNodeData->getDataNumber(fromName);
    const unsigned to = network.allNodeData->getDataNumber(toName);
    Node* toNode = network.getNode(to);
    auto test = toNode->edgeTests.find(from);
    if (test == toNode->edgeTests.end()) fatalError("Problem calculating edge probability!");
    const double x = test->second.chiSquare;
    const double a = test->second.degreesOfFreedom / 2.0;
    if (x / 2 <= 0) return 0;
    double p = 0, q = 0;
    // A chi-square value x on d degrees of freedom corresponds to a gamma ratio with shape d/2 at
    // x/2: 6 on 2 degrees passes 1 and 3.
    incompleteGammaRatio(a, x / 2, p, q);
    return p;
}

}  // namespace tarnwick
