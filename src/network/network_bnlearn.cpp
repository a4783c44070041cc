// The bnlearn network: its node classes and the cache of node scores.

#include "network/network_bnlearn.hpp"

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "models/cts_bnlearn_node.hpp"
#include "models/discrete_bnlearn_node.hpp"

namespace tarnwick {

namespace {
std::unique_ptr<Node> makeDiscrete(const std::string& name, DiscreteData* d) {
    return std::make_unique<DiscreteBNLearnNode>(name, d);
}
std::unique_ptr<Node> makeContinuous(const std::string& name, CtsData* d) {
    return std::make_unique<CtsBNLearnNode>(name, d);
}
}  // namespace

void NetworkBNLearn::addNodeForData(unsigned nodeId) { addNodeForDataWith(nodeId, makeDiscrete, makeContinuous); }

void NetworkBNLearn::buildParameterLabels() {
    for (auto& [id, node] : nodes) node->buildLabels();
}

// Also refills the score cache: each node's score goes into nodeScores as it is summed, and the
// methods below work from those entries. Call this before relying on them.
double NetworkBNLearn::calculateSearchScore() {
    if (!isValid()) fatalError(cat("Attempt to evaluate an invalid network!\n", getStructureString(300), "\n"));
    double score = 0;
    for (auto& [id, node] : nodes) {
        double s = node->prepareAndCalculateScore(*this);
        nodeScores[id] = s;
        score += s;
    }
    return score;
}

// Replaces one stored score after that node's parents have changed. No total is returned;
// sumNodeScores gives it from the stored entries without scoring a node again.
void NetworkBNLearn::recalculateNodeScore(unsigned nodeId) {
    nodeScores[nodeId] = getNode(nodeId)->prepareAndCalculateScore(*this);
}

double NetworkBNLearn::sumNodeScores() {
    double sum = 0;
    for (const auto& [id, s] : nodeScores) sum += s;
    return sum;
}

double NetworkBNLearn::getNodeScore(unsigned nodeId) {
    auto it = nodeScores.find(nodeId);
    // A node not yet scored reads as 0.0, which a caller cannot tell from a real score of zero.
    return it == nodeScores.end() ? 0.0 : it->second;
}

// Prices a trial edit that changed the parents of at most two nodes. With score -100, stored -30
// and -20, and new scores -28 and -25, it gives -100 + 2 - 5 = -103. The stored scores stay as
// they were, so a caller that keeps the edit must then call recalculateNodeScore for both nodes.
double NetworkBNLearn::scoreWithNodesRescored(double score, unsigned id1, unsigned id2) {
    for (const auto& [id, stored] : nodeScores) {
        // Walking the stored entries counts a node once when id1 equals id2, and an id without a
        // stored score adds nothing.
        if (id != id1 && id != id2) continue;
        score += getNode(id)->prepareAndCalculateScore(*this) - stored;
    }
    return score;
}

}  // namespace tarnwick
