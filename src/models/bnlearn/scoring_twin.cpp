#include "models/bnlearn/scoring_twin.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/no_data_node.hpp"
#include "nodes/scoring_cache.hpp"

namespace tarnwick {

namespace {

// Keys are a few ids, compared in place rather than through a call to memcmp.
bool sameKey(const std::vector<unsigned>& a, const std::vector<unsigned>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = a.size(); k-- > 0;)
        if (a[k] != b[k]) return false;
    return true;
}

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

TwinScorer::Twin& TwinScorer::twinOf(const Node& node) {
    if (last_ && lastId_ == node.nodeId) return *last_;
    Twin& twin = twins_[node.nodeId];
    if (!twin.node && !isStateless(node)) {
        if (auto* d = dynamic_cast<const DiscreteBNLearnNode*>(&node)) {
            auto discrete = std::make_unique<DiscreteBNLearnNode>(d->name, d->data);
            twin.discrete = discrete.get();
            twin.node = std::move(discrete);
        } else {
            auto& c = dynamic_cast<const CtsBNLearnNode&>(node);
            auto cts = std::make_unique<CtsBNLearnNode>(c.name, c.data);
            cts->scoringTwin = true;
            twin.cts = cts.get();
            twin.node = std::move(cts);
        }
        copyIdentity(node, *twin.node);
    }
    lastId_ = node.nodeId;
    last_ = &twin;
    return twin;
}

double TwinScorer::score(const Node& node, const std::map<unsigned, Node*>& parents, bool& zeroVariance,
                         const std::vector<const Node*>* upcoming, double floor) {
    Twin& twin = twinOf(node);
    if (!twin.node) return const_cast<Node&>(node).prepareAndCalculateScore(network_.scoreContext());
    writeKey(node.nodeId, parents, key_);
    if (double relayedScore; relayed(key_, floor, zeroVariance, relayedScore)) return relayedScore;
    if (const Known* known = recall(key_)) {
        if (known->zeroVariance) zeroVariance = true;
        return known->score;
    }
    if (const Known* bound = boundBelow(key_, floor)) return bound->score;
    CtsBNLearnNode* cts = twin.cts;
    // A question the last side-by-side fit declined is asked on its own.
    // One with a floor is fitted side by side even alone, where it may be
    // pruned.
    static const std::vector<const Node*> none;
    const bool batch = (upcoming && !upcoming->empty()) || std::isfinite(floor);
    if (cts && batch && std::find(declined_.begin(), declined_.end(), key_) == declined_.end()) {
        double s = 0;
        bool met = false;
        if (scoreSideBySide(node, *cts, parents, upcoming ? *upcoming : none, floor, s, met)) {
            if (met) zeroVariance = true;
            return s;
        }
    }
    twin.node->parents = parents;   // a copy into the twin's own tree nodes
    if (cts) cts->sawZeroVariance = false;
    DiscreteBNLearnNode* discrete = twin.discrete;
    if (discrete) {
        discrete->baseParents = &node.parents;
        discrete->upcomingParents = upcoming;
    }
    const double s = twin.node->prepareAndCalculateScore(network_.scoreContext());
    if (discrete) discrete->upcomingParents = nullptr;
    const bool met = cts && cts->sawZeroVariance;
    if (met) zeroVariance = true;
    remember(key_, Known{s, met});
    return s;
}

void TwinScorer::remember(const std::vector<unsigned>& key, const Known& entry) {
    if (known_.size() >= kMostKnown) {
        older_.swap(known_);
        known_.clear();
    }
    known_.insert(key, entry);
}

// The questions to come that add one parent each to the node's parents are
// fitted with this one, and their scores kept for when they are asked;
// those known already are left out. A candidate the side-by-side fit does
// not cover is asked on its own when its turn comes. Without a floor, a
// question with none to come is left to the fit of one set.
bool TwinScorer::scoreSideBySide(const Node& node, CtsBNLearnNode& twin, const std::map<unsigned, Node*>& parents,
                                 const std::vector<const Node*>& upcoming, double floor, double& score,
                                 bool& zeroVariance) {
    const ScoreContext context = network_.scoreContext();
    if (!context.scoringCache || parents.size() != node.parents.size() + 1) return false;
    const Node* added = nullptr;
    for (const auto& [id, parent] : parents) {
        if (node.parents.count(id)) continue;
        if (added) return false;
        added = parent;
    }
    if (!added) return false;
    relayCount_ = 0;
    // The question's parents are the node's with `added`, as are those of the sets to come.
    writeKey(node.nodeId, node.parents, baseKey_);
    fitAdded_.assign(1, added);
    fitKeys_.resize(1 + upcoming.size());
    fitKeys_[0] = key_;
    size_t count = 1;
    const bool lookUp = carried_ && carried_->entries.size() > 0;
    for (const Node* p : upcoming) {
        if (p->nodeId == node.nodeId || node.parents.count(p->nodeId)) continue;
        // (A set listed twice is fitted once: the sets differ only in the added parent.)
        if (std::find(fitAdded_.begin(), fitAdded_.end(), p) != fitAdded_.end()) continue;
        std::vector<unsigned>& key = fitKeys_[count];
        keyWithAdded(baseKey_, p->nodeId, key);
        // Within one search the memo rarely knows a set to come (a set
        // fitted again scores the same), so only the scores carried from
        // earlier searches over the data make it worth looking them up.
        if (lookUp && (recall(key) || boundBelow(key, floor))) continue;
        fitAdded_.push_back(p);
        ++count;
    }
    if (count < 2 && !std::isfinite(floor)) return false;
    setFitParents(node, count);
    fits_.resize(count);
    for (size_t j = 0; j < count; ++j) {
        fits_[j].parents = &fitParents_[j];
        fits_[j].added = fitAdded_[j];
    }
    twin.scoreCandidates(context, node.parents, fits_, fitScores_, floor);
    if (ScoringCache::verify) {
        // Each one fitted side by side against the fit of its set alone, to
        // the bit; each one pruned against its bound.
        for (size_t j = 0; j < count; ++j) {
            if (!fits_[j].fitted && !fits_[j].pruned) continue;
            twin.parents = fitParents_[j];
            twin.sawZeroVariance = false;
            const double alone = twin.prepareAndCalculateScore(context);
            if (fits_[j].pruned) {
                // (A NaN score or a zero variance must never be pruned.) And
                // each configuration's lower bound against its residual sum.
                bool below = alone <= fitScores_[j] && !twin.sawZeroVariance && twin.fitCurrent &&
                             twin.fitCounts.size() == fits_[j].configurations + size_t{1};
                for (uint32_t c = 1; below && c <= fits_[j].configurations; ++c)
                    below = fits_[j].counts[c] == twin.fitCounts[c] &&
                            (fits_[j].counts[c] == 0 || fits_[j].residualSums[c] <= twin.fitResidualSums[c]);
                const std::lock_guard<std::mutex> lock(ScoringCache::verifyMutex);
                ++CandidateFloor::verified;
                if (!below) ++CandidateFloor::violations;
                continue;
            }
            // (A NaN score is never a gain: any NaN is the same to the search.)
            const bool equal = std::memcmp(&alone, &fitScores_[j], sizeof alone) == 0 ||
                               (std::isnan(alone) && std::isnan(fitScores_[j]));
            const bool same = equal && twin.sawZeroVariance == fits_[j].zeroVariance;
            const std::lock_guard<std::mutex> lock(ScoringCache::verifyMutex);
            ++ScoringCache::sideBySideVerified;
            if (!same) ++ScoringCache::sideBySideMismatches;
        }
    }
    relayCount_ = count;
    relayNext_ = 1;
    declined_.clear();
    const bool keep = carried_ != nullptr;   // (see the header)
    for (size_t j = 0; j < count; ++j) {
        if (fits_[j].pruned) {
            if (!keep) continue;
            if (bounds_.size() >= kMostKnown) bounds_.clear();
            bounds_.insert(fitKeys_[j], Known{fitScores_[j], false});
        } else if (fits_[j].fitted) {
            if (keep) remember(fitKeys_[j], Known{fitScores_[j], fits_[j].zeroVariance});
        } else if (j > 0) {
            declined_.push_back(fitKeys_[j]);
        }
    }
    if (!fits_[0].fitted && !fits_[0].pruned) return false;
    score = fitScores_[0];
    zeroVariance = fits_[0].zeroVariance;
    return true;
}

bool TwinScorer::relayed(const std::vector<unsigned>& key, double floor, bool& zeroVariance, double& score) {
    // The questions come in the order they were fitted: the next one is tried first.
    size_t j = relayNext_;
    if (j >= relayCount_ || !sameKey(fitKeys_[j], key))
        for (j = 1; j < relayCount_ && !sameKey(fitKeys_[j], key);) ++j;
    if (j >= relayCount_) return false;
    relayNext_ = j + 1;
    // A bound answers only a question whose floor it does not exceed; one the fit declined is asked on its own.
    if (fits_[j].pruned ? !(fitScores_[j] <= floor) : !fits_[j].fitted) return false;
    if (fits_[j].zeroVariance) zeroVariance = true;
    score = fitScores_[j];
    return true;
}

const TwinScorer::Known* TwinScorer::boundBelow(const std::vector<unsigned>& key, double floor) const {
    if (!std::isfinite(floor)) return nullptr;
    const Known* bound = bounds_.find(key);
    return bound && bound->score <= floor ? bound : nullptr;
}

// Slot j of fitParents_ holds the node's parents with fitAdded_[j]. Slots
// kept from a fit over the same parents have only their added parent
// swapped: its tree node is taken out, renamed and put back.
void TwinScorer::setFitParents(const Node& node, size_t count) {
    if (fitBase_ != baseKey_) {
        fitBase_ = baseKey_;
        fitParents_.clear();
        fitParentsAdded_.clear();
    }
    for (size_t j = 0; j < count; ++j) {
        Node* added = const_cast<Node*>(fitAdded_[j]);
        if (j == fitParents_.size()) {
            fitParents_.push_back(node.parents);
            fitParents_.back().emplace(added->nodeId, added);
            fitParentsAdded_.push_back(added->nodeId);
            continue;
        }
        std::map<unsigned, Node*>& set = fitParents_[j];
        if (fitParentsAdded_[j] == added->nodeId) {
            set.find(added->nodeId)->second = added;
            continue;
        }
        auto entry = set.extract(fitParentsAdded_[j]);
        entry.key() = added->nodeId;
        entry.mapped() = added;
        set.insert(std::move(entry));
        fitParentsAdded_[j] = added->nodeId;
    }
}

void TwinScorer::keyWithAdded(const std::vector<unsigned>& base, unsigned added, std::vector<unsigned>& key) {
    key.assign(base.begin(), base.end());
    key.insert(std::upper_bound(key.begin() + 1, key.end(), added), added);
}

void TwinScorer::writeKey(unsigned nodeId, const std::map<unsigned, Node*>& parents, std::vector<unsigned>& key) {
    key.clear();
    key.push_back(nodeId);
    for (const auto& [id, parent] : parents) key.push_back(id);
}

const TwinScorer::Known* TwinScorer::recall(const std::vector<unsigned>& key) const {
    if (const Known* known = known_.find(key)) return known;
    if (const Known* known = older_.find(key)) return known;
    return carried_ ? carried_->entries.find(key) : nullptr;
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
