// The deal network: its node classes, its score and the continuous joint
// prior records.

#include "models/deal/network_deal.hpp"

#include <algorithm>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "models/deal/cts_deal_node.hpp"
#include "models/deal/discrete_deal_node.hpp"

namespace tarnwick {

namespace {
std::unique_ptr<Node> makeDiscrete(const std::string& name, DiscreteData* d) {
    return std::make_unique<DiscreteDealNode>(name, d);
}
std::unique_ptr<Node> makeContinuous(const std::string& name, CtsData* d) {
    return std::make_unique<CtsDealNode>(name, d);
}
}  // namespace

// With a null layout the arrays become empty and hasMean is false for every id. The layout is held
// by pointer and must outlive the record.
void CtsJointPrior::reset(const JointPriorLayout* newLayout) {
    layout = newLayout;
    const size_t n = layout ? layout->size() : 0;
    meanValues.assign(n, 0.0);
    covarianceValues.assign(n * n, 0.0);
    added.assign(n, 0);
    meansAdded = 0;
    label.clear();
}

NetworkDeal::~NetworkDeal() = default;

// The two factories fix the node classes that collectDealNodes later recognises by dynamic_cast.
void NetworkDeal::addNodeForData(unsigned nodeId) { addNodeForDataWith(nodeId, makeDiscrete, makeContinuous); }

// Counting up before the search starts makes the first number 1, so no search shares the 0 that
// stands for no reuse.
void NetworkDeal::beginSearch() {
    ++searchGeneration_;
    inSearch_ = true;
}

// The number stays where it is; the next beginSearch moves past it, so counts kept from this
// search no longer match.
void NetworkDeal::endSearch() { inSearch_ = false; }

void NetworkDeal::collectDealNodes() {
    // The lists stand while the network holds the same node objects.
    bool same = scoreOrder_.size() == nodes.size();
    // Node addresses are compared in map order, the order scoreOrder_ was filled in, so a replaced
    // node object is noticed even under the same id.
    if (same) {
        auto it = scoreOrder_.begin();
        for (const auto& [id, node] : nodes) {
            if (it->first != node.get()) {
                same = false;
                break;
            }
            ++it;
        }
    }
    // listsBuilt_ matters for a network without nodes, where the empty lists match before anything
    // has been built.
    if (same && listsBuilt_) return;
    listsBuilt_ = true;
    discreteDealNodes.clear();
    ctsDealNodes.clear();
    scoreOrder_.clear();
    unsigned largestId = 0;
    for (auto& [id, node] : nodes) {
        largestId = std::max(largestId, id);
        if (auto* d = dynamic_cast<DiscreteDealNode*>(node.get())) {
            discreteDealNodes.push_back(d);
            scoreOrder_.emplace_back(d, kDiscreteDealNode);
        } else if (auto* c = dynamic_cast<CtsDealNode*>(node.get())) {
            ctsDealNodes.push_back(c);
            scoreOrder_.emplace_back(c, kCtsDealNode);
        } else {
            scoreOrder_.emplace_back(node.get(), kOtherNode);
        }
    }
    // Indexed directly by id, with -1 for the gaps: discrete nodes with ids 2 and 5 get positions
    // 0 and 1 in a table of at least 6 entries.
    discretePositionById_.assign(static_cast<size_t>(largestId) + 1, -1);
    for (size_t i = 0; i < discreteDealNodes.size(); ++i)
        discretePositionById_[discreteDealNodes[i]->nodeId] = static_cast<int>(i);

    bool sameLayout = layout_.ids.size() == ctsDealNodes.size();
    for (size_t i = 0; sameLayout && i < ctsDealNodes.size(); ++i) sameLayout = layout_.ids[i] == ctsDealNodes[i]->nodeId;
    // The table is sized by the largest id of any node, so a new discrete node with a higher id
    // also renews the layout and empties the records.
    if (!sameLayout || layout_.positionById.size() != static_cast<size_t>(largestId) + 1) {
        layout_.ids.clear();
        layout_.positionById.assign(static_cast<size_t>(largestId) + 1, -1);
        for (size_t i = 0; i < ctsDealNodes.size(); ++i) {
            layout_.ids.push_back(ctsDealNodes[i]->nodeId);
            layout_.positionById[ctsDealNodes[i]->nodeId] = static_cast<int>(i);
        }
        // Records laid out for the old layout are emptied over the new one.
        for (auto& [j, record] : ctsJointPriors) record->reset(&layout_);
        ++jointEpoch_;
    }
}

ScoreContext NetworkDeal::scoreContext() {
    ScoreContext context = sharedScoreContext(NetworkKind::Deal);
    context.dealNetwork = this;
    return context;
}

double NetworkDeal::calculateScore() {
    if (!isValid()) fatalError(cat("Attempt to evaluate an invalid network!\n", getStructureString(300), "\n"));
    calculatePosteriors();
    // Every deal node's model is now built from the joint priors just made,
    // which is what scoring it afresh would rebuild.
    const ScoreContext context = scoreContext();
    double score = 0;
    // Nodes of the two deal classes only read the posteriors made above; a node of another kind
    // still goes through its own preparation here.
    for (const auto& [node, kind] : scoreOrder_)
        score += kind == kOtherNode ? node->prepareAndCalculateScore(context) : node->calculateScore(context);
    return score;
}

// The map owns the record, so callers must not delete the pointer.
CtsJointPrior* NetworkDeal::getCtsJointPrior(unsigned jointIndex) {
    auto& record = ctsJointPriors[jointIndex];
    if (!record) {
        // The record has to exist before collectDealNodes runs, because that may reset every
        // record in the map, including this one. The layout in turn must be filled before the
        // reset below, which takes its sizes from it.
        record = std::make_unique<CtsJointPrior>();
        if (layout_.ids.empty() && !continuousNodes.empty()) collectDealNodes();
        record->reset(&layout_);
    }
    return record.get();
}

double NetworkDeal::covarianceInJointPrior(const CtsJointPrior& record, unsigned a, unsigned b) const {
    if (a == b) {
        // hasMean comes before position: an id outside the layout has position -1, which as a
        // size_t would index far beyond the arrays.
        if (!record.hasMean(a)) fatalError("Problem finding variance in joint prior!");
        const size_t p = static_cast<size_t>(record.layout->position(a));
        return record.covarianceAt(p, p);
    }
    if (!record.hasMean(a) || !record.hasMean(b)) return 0.0;
    return record.covarianceAt(static_cast<size_t>(record.layout->position(a)),
                               static_cast<size_t>(record.layout->position(b)));
}

}  // namespace tarnwick
