#include "models/bnlearn/scoring_twin.hpp"

#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/no_data_node.hpp"

namespace tarnwick {

namespace {

// Nodes without data score 0 whatever their parents, and keep no model.
bool isStateless(const Node& node) { return dynamic_cast<const NoDataNode*>(&node) != nullptr; }

void copyIdentity(const Node& from, Node& to) {
    to.nodeId = from.nodeId;
    to.displayName = from.displayName;
    to.excludedIndividuals = from.excludedIndividuals;
    to.excludedGeneration = from.excludedGeneration;
    to.zeroVarianceWarned = true;
}

}  // namespace

TwinScorer::~TwinScorer() = default;

bool TwinScorer::supports(const Network& network) {
    for (const auto& [id, node] : network.nodes)
        if (!dynamic_cast<const DiscreteBNLearnNode*>(node.get()) && !dynamic_cast<const CtsBNLearnNode*>(node.get()) &&
            !isStateless(*node))
            return false;
    return true;
}

Node& TwinScorer::twinOf(const Node& node) {
    std::unique_ptr<Node>& twin = twins_[node.nodeId];
    if (!twin) {
        if (auto* d = dynamic_cast<const DiscreteBNLearnNode*>(&node)) {
            twin = std::make_unique<DiscreteBNLearnNode>(d->name, d->data);
        } else {
            auto& c = dynamic_cast<const CtsBNLearnNode&>(node);
            auto cts = std::make_unique<CtsBNLearnNode>(c.name, c.data);
            cts->scoringTwin = true;
            twin = std::move(cts);
        }
        copyIdentity(node, *twin);
    }
    return *twin;
}

double TwinScorer::score(const Node& node, const std::map<unsigned, Node*>& parents, bool& zeroVariance,
                         const std::vector<const Node*>* upcoming) {
    if (isStateless(node)) return const_cast<Node&>(node).prepareAndCalculateScore(network_.scoreContext());
    key_.clear();
    key_.push_back(node.nodeId);
    for (const auto& [id, parent] : parents) key_.push_back(id);
    if (const Known* known = recall(key_)) {
        if (known->zeroVariance) zeroVariance = true;
        return known->score;
    }
    if (carried_) {
        if (const Known* known = carried_->entries.find(key_)) {
            if (known->zeroVariance) zeroVariance = true;
            return known->score;
        }
    }
    Node& twin = twinOf(node);
    twin.parents = parents;   // a copy into the twin's own tree nodes
    auto* cts = dynamic_cast<CtsBNLearnNode*>(&twin);
    if (cts) cts->sawZeroVariance = false;
    auto* discrete = cts ? nullptr : dynamic_cast<DiscreteBNLearnNode*>(&twin);
    if (discrete) {
        discrete->baseParents = &node.parents;
        discrete->upcomingParents = upcoming;
    }
    const double s = twin.prepareAndCalculateScore(network_.scoreContext());
    if (discrete) discrete->upcomingParents = nullptr;
    const bool met = cts && cts->sawZeroVariance;
    if (met) zeroVariance = true;
    if (known_.size() >= kMostKnown) {
        older_.swap(known_);
        known_.clear();
    }
    known_.insert(key_, Known{s, met});
    return s;
}

const TwinScorer::Known* TwinScorer::recall(const std::vector<unsigned>& key) const {
    if (const Known* known = known_.find(key)) return known;
    return older_.find(key);
}

void TwinScorer::moveScoresTo(KnownScores& known) {
    for (auto* scores : {&older_, &known_}) {
        if (known.entries.size() + scores->size() > KnownScores::kMostEntries) return;
        // Into an empty set the whole map moves at once (the first search
        // on a sample, the one scorer of a search on one thread).
        if (known.entries.empty()) known.entries.swap(*scores);
        else known.entries.merge(*scores);
    }
}

}  // namespace tarnwick
