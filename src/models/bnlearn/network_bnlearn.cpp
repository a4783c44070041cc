// The bnlearn network: its node classes and the cache of node scores.

#include "models/bnlearn/network_bnlearn.hpp"

#include <algorithm>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/parallel_items.hpp"
#include "frame/thread_count.hpp"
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

void NetworkBNLearn::addNodesForData(const std::vector<unsigned>& numbers) {
    addNodesForDataWith(numbers, makeDiscrete, makeContinuous);
}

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
    // Discrete nodes print nothing while they are scored, so they are scored
    // first, on the threads of -threads; the others are scored in id order
    // in the pass that sums. When a discrete node fails, every node is
    // scored in that pass instead, so that what is printed before the error
    // is what a pass in order prints.
    std::vector<std::pair<unsigned, Node*>> order;
    order.reserve(nodes.size());
    for (auto& [id, node] : nodes) order.emplace_back(id, node.get());
    std::vector<double> scores(order.size());
    std::vector<char> scored(order.size(), 0);
    constexpr size_t kNodesPerItem = 256;
    const size_t items = (order.size() + kNodesPerItem - 1) / kNodesPerItem;
    try {
        forEachItem(items, threadCount(), [&](unsigned, size_t item) {
            const size_t last = std::min(order.size(), (item + 1) * kNodesPerItem);
            for (size_t k = item * kNodesPerItem; k < last; ++k) {
                if (!order[k].second->isDiscrete) continue;
                scores[k] = order[k].second->prepareAndCalculateScore(context);
                scored[k] = 1;
            }
        });
    } catch (const FatalError&) {
        std::fill(scored.begin(), scored.end(), 0);
    }
    double score = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        const double s = scored[k] ? scores[k] : order[k].second->prepareAndCalculateScore(context);
        nodeScores.set(order[k].first, s);
        score += s;
    }
    return score;
}

void NetworkBNLearn::recalculateNodeScore(unsigned nodeId) {
    nodeScores.set(nodeId, getNode(nodeId)->prepareAndCalculateScore(scoreContext()));
}

double NetworkBNLearn::sumNodeScores() { return nodeScores.sum(); }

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
