// The bnlearn network: its node classes and the cache of node scores.

#include "models/bnlearn/network_bnlearn.hpp"

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"

namespace tarnwick {

namespace {
std::unique_ptr<Node> makeDiscrete(const std::string& name, DiscreteData* d) {
    return std::make_unique<DiscreteBNLearnNode>(name, d);
}
std::unique_ptr<Node> makeContinuous(const std::string& name, CtsData* d) {
    return std::make_unique<CtsBNLearnNode>(name, d);
}
}  // namespace

NetworkBNLearn::~NetworkBNLearn() = default;

void NetworkBNLearn::beginSearch() {
    twinScorers.clear();
    scoringCache = buildScoringCache(*this);
}

void NetworkBNLearn::endSearch() {
    if (scoringCache) {
        for (unsigned id = 0; id < scoringCache->fittedFromCache.size(); ++id)
            if (scoringCache->fittedFromCache[id])
                if (Node* node = findNode(id)) node->clearModel();
    }
    scoringCache.reset();
    if (knownScores)
        for (const auto& scorer : twinScorers) scorer->moveScoresTo(*knownScores);
    twinScorers.clear();
}

void NetworkBNLearn::addNodeForData(unsigned nodeId) { addNodeForDataWith(nodeId, makeDiscrete, makeContinuous); }

ScoreContext NetworkBNLearn::scoreContext() {
    ScoreContext context = sharedScoreContext(NetworkKind::BNLearn);
    context.scoringCache = scoringCache.get();
    return context;
}

void NetworkBNLearn::buildParameterLabels() {
    for (auto& [id, node] : nodes) node->buildLabels();
}

double NetworkBNLearn::calculateSearchScore() {
    if (!isValid()) fatalError(cat("Attempt to evaluate an invalid network!\n", getStructureString(300), "\n"));
    // Scores of nodes removed since an earlier search must not stay in the sum.
    nodeScores.clear();
    const ScoreContext context = scoreContext();
    double score = 0;
    for (auto& [id, node] : nodes) {
        double s = node->prepareAndCalculateScore(context);
        nodeScores[id] = s;
        score += s;
    }
    return score;
}

void NetworkBNLearn::recalculateNodeScore(unsigned nodeId) {
    nodeScores[nodeId] = getNode(nodeId)->prepareAndCalculateScore(scoreContext());
}

double NetworkBNLearn::sumNodeScores() {
    double sum = 0;
    for (const auto& [id, s] : nodeScores) sum += s;
    return sum;
}

double NetworkBNLearn::getNodeScore(unsigned nodeId) {
    auto it = nodeScores.find(nodeId);
    return it == nodeScores.end() ? 0.0 : it->second;
}

// The stored scores of the two nodes replaced by fresh ones, the smaller id
// first (the order of a pass over the stored scores); 0 names no node.
double NetworkBNLearn::scoreWithNodesRescored(double score, unsigned id1, unsigned id2) {
    if (id1 > id2) std::swap(id1, id2);
    const ScoreContext context = scoreContext();
    for (unsigned id : {id1, id2}) {
        if (id == 0 || (id == id2 && id2 == id1)) continue;
        auto stored = nodeScores.find(id);
        if (stored == nodeScores.end()) continue;
        score += getNode(id)->prepareAndCalculateScore(context) - stored->second;
    }
    return score;
}

}  // namespace tarnwick
