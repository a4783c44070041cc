#include "search/candidate_gains.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/parallel_items.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/bnlearn/scoring_twin.hpp"

namespace tarnwick {

namespace {

// Below this many candidates per thread, starting threads costs more than it saves.
constexpr size_t kCandidatesPerThread = 512;

// What scoring one candidate met: the ids of the nodes rescored (in the
// order they were) and whether each met a zero variance. Few candidates
// meet one, so each worker keeps the records of those only, with the
// candidate's number, and the warnings are printed from them.
struct Rescored {
    size_t candidate = 0;
    unsigned ids[2] = {0, 0};
    bool zeroVariance[2] = {false, false};
    bool met() const { return zeroVariance[0] || zeroVariance[1]; }
};

// A node's parents after a move: `parent` added (with the level nodes of its
// factor) or removed (with the level nodes of its factor group), as the
// network's addEdge and removeEdge change them. The candidates come in runs
// into one node, so the node's parents are copied once for the run, and each
// candidate's change is made on the copy and taken back once it is scored;
// the tree nodes it takes out are kept and put back, so a candidate neither
// copies a parent set nor allocates.
class CandidateParents {
public:
    using Set = std::map<unsigned, Node*>;

    const Set& after(const NetworkBNLearn& network, const Node& node, Node& parent, bool add) {
        if (&node != node_) {
            set_ = node.parents;
            node_ = &node;
        }
        if (add) {
            insert(parent.nodeId, &parent);
            if (parent.isFactor())
                for (unsigned level : network.allNodeData->factorGroup(parent.nodeId)) insert(level, network.getNode(level));
        } else {
            take(parent.nodeId);
            for (unsigned level : network.allNodeData->factorGroup(parent.nodeId)) take(level);
        }
        return set_;
    }

    // Takes the last change back, leaving the node's own parents.
    void restore() {
        for (unsigned id : added_) spare_.push_back(set_.extract(id));
        added_.clear();
        for (Set::node_type& entry : taken_) set_.insert(std::move(entry));
        taken_.clear();
    }

private:
    void insert(unsigned id, Node* node) {
        if (set_.count(id)) return;   // (a parent is always the network's node of its id)
        if (spare_.empty()) {
            set_.emplace(id, node);
        } else {
            Set::node_type entry = std::move(spare_.back());
            spare_.pop_back();
            entry.key() = id;
            entry.mapped() = node;
            set_.insert(std::move(entry));
        }
        added_.push_back(id);
    }
    void take(unsigned id) {
        if (Set::node_type entry = set_.extract(id)) taken_.push_back(std::move(entry));
    }

    const Node* node_ = nullptr;   // whose parents set_ holds
    Set set_;
    std::vector<unsigned> added_;
    std::vector<Set::node_type> taken_, spare_;
};

// The parents that the candidates after the one being scored add, one
// each, to its node, as long as they follow one another: the questions its
// scorer is asked next about that node. A window slides along the
// candidates, so each candidate's node is looked up once.
class UpcomingParents {
public:
    // A fit of 12 candidates side by side is a whole number of the runs the
    // fit kernels take at once (2, 3, 4 or 6 candidates): 8 after the
    // question left one candidate to a pass of its own, 4% of a search of
    // 100,000 SNPs.
    static constexpr size_t kMost = 11;

    // The list for candidate c, looking no further than candidate `reach`.
    const std::vector<const Node*>& at(const NetworkBNLearn& network, const std::vector<CandidateMove>& candidates,
                                       size_t c, size_t reach) {
        const unsigned to = candidates[c].to;
        if (to != to_ || scanned_ <= c) {
            list_.clear();
            index_.clear();
            scanned_ = c + 1;
            to_ = to;
        }
        size_t passed = 0;
        while (passed < index_.size() && index_[passed] <= c) ++passed;
        if (passed > 0) {
            list_.erase(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(passed));
            index_.erase(index_.begin(), index_.begin() + static_cast<std::ptrdiff_t>(passed));
        }
        while (list_.size() < kMost && scanned_ < reach && candidates[scanned_].to == to) {
            const CandidateMove& m = candidates[scanned_];
            if (m.kind != MoveKind::Removal) {
                const Node* from = network.getNode(m.from);
                if (!from->isFactor()) {
                    list_.push_back(from);
                    index_.push_back(scanned_);
                }
            }
            ++scanned_;
        }
        return list_;
    }

private:
    std::vector<const Node*> list_;   // the parents the next candidates add,
    std::vector<size_t> index_;       // and those candidates
    size_t scanned_ = 0;
    unsigned to_ = 0;
};

// A side-by-side fit covers its question and the kMost after it, so the
// next fit on one thread starts kMost + 1 candidates on. Items are a whole
// number of such runs: on several threads, where a fit looks no further
// than its item, a run of additions into one node is fitted in as many
// fits as on one thread.
constexpr size_t kCandidatesPerItem = 4 * (UpcomingParents::kMost + 1);

// The node that the moves of a run of candidates lead into, with its
// stored score, looked up once for the run.
struct MoveTarget {
    Node* node = nullptr;
    const double* stored = nullptr;   // null when the network keeps no score for it
    bool batched = false;             // scored with the parents the next candidates add
};

MoveTarget targetOf(NetworkBNLearn& network, unsigned id) {
    MoveTarget target;
    target.node = network.getNode(id);
    auto stored = network.nodeScores.find(id);
    if (stored != network.nodeScores.end()) target.stored = &stored->second;
    // Discrete nodes count upcoming parents in one pass,
    // continuous ones (not factors, which score 0) fit them side by side.
    target.batched = target.node->isDiscrete || !(target.node->isFactor() || target.node->isFactorLevel());
    return target;
}

double gainOf(NetworkBNLearn& network, TwinScorer& scorer, const CandidateMove& move, const MoveTarget& target,
              double s, Rescored& rescored, const std::vector<const Node*>* upcoming, CandidateParents& parents,
              CandidateParents& reversed) {
    Node& from = *network.getNode(move.from);
    Node& to = *target.node;
    unsigned lo = move.to, hi = move.kind == MoveKind::Reversal ? move.from : 0;
    if (lo > hi) std::swap(lo, hi);
    double changed = s;
    size_t k = 0;
    for (unsigned id : {lo, hi}) {
        if (id == 0 || (id == hi && hi == lo)) continue;
        const double* stored = target.stored;
        if (id != move.to) {
            auto it = network.nodeScores.find(id);
            stored = it == network.nodeScores.end() ? nullptr : &it->second;
        }
        if (!stored) continue;
        bool zeroVariance = false;
        double score;
        // An addition changes one node, and its gain is kept only when
        // above 0, so a score not above the stored one may be answered by a
        // bound in between: s + (bound - stored) rounds to at most s.
        if (id == move.to) {
            score = scorer.score(to, parents.after(network, to, from, move.kind != MoveKind::Removal), zeroVariance,
                                 move.kind == MoveKind::Removal ? nullptr : upcoming,
                                 move.kind == MoveKind::Addition ? *stored : -std::numeric_limits<double>::infinity());
            parents.restore();
        } else {   // the reversal takes `to` off `from`'s parents
            score = scorer.score(from, reversed.after(network, from, to, false), zeroVariance);
            reversed.restore();
        }
        changed += score - *stored;
        rescored.ids[k] = id;
        rescored.zeroVariance[k++] = zeroVariance;
    }
    return changed - s;
}

// The warnings a one-by-one scoring of the first `done` candidates prints,
// from the records of those that met a zero variance (in any order).
void printWarnings(NetworkBNLearn& network, std::vector<Rescored>& met, size_t done) {
    if (network.suppressZeroVarianceWarning || met.empty()) return;
    std::sort(met.begin(), met.end(), [](const Rescored& a, const Rescored& b) { return a.candidate < b.candidate; });
    for (const Rescored& r : met) {
        if (r.candidate >= done) break;
        for (size_t k = 0; k < 2; ++k) {
            if (!r.zeroVariance[k]) continue;
            Node& node = *network.getNode(r.ids[k]);
            if (node.zeroVarianceWarned) continue;
            print(cat("*** WARNING: variable ", node.getDisplayName(),
                      " has 0 variance, therefore a network score cannot be calculated! ***\n"));
            node.zeroVarianceWarned = true;
        }
    }
}

// The fallback for networks whose nodes have no twins: make, score, undo.
void gainsByMoving(NetworkBNLearn& network, const std::vector<CandidateMove>& candidates, double s,
                   std::vector<double>& gains) {
    for (size_t c = 0; c < candidates.size(); ++c) {
        const CandidateMove& m = candidates[c];
        makeMove(network, m.from, m.to);
        const double changed = network.scoreWithNodesRescored(s, m.to, m.kind == MoveKind::Reversal ? m.from : 0);
        undoMove(network, m.from, m.to, m.kind);
        gains[c] = changed - s;
    }
}

}  // namespace

void computeCandidateGains(NetworkBNLearn& network, const std::vector<CandidateMove>& candidates, double s,
                           std::vector<double>& gains) {
    gains.assign(candidates.size(), 0.0);
    if (candidates.empty()) return;
    std::vector<std::unique_ptr<TwinScorer>>& scorers = network.twinScorers;
    // Scorers are kept for one search, over which the nodes stay the same:
    // once there are some, the network's nodes have twins.
    if (scorers.empty() && !TwinScorer::supports(network)) {
        gainsByMoving(network, candidates, s, gains);
        return;
    }
    const size_t items = (candidates.size() + kCandidatesPerItem - 1) / kCandidatesPerItem;
    const unsigned threads = static_cast<unsigned>(
        std::min<size_t>(threadCount(), (candidates.size() + kCandidatesPerThread - 1) / kCandidatesPerThread));
    while (scorers.size() < threads) scorers.push_back(std::make_unique<TwinScorer>(network, network.knownScores));

    // Each worker's scratch, written for every candidate, on cache lines of
    // its own: its upcoming parents, its candidate parent sets (of the
    // candidates' nodes, and of the nodes a reversal takes a parent from),
    // and the records of its candidates that met a zero variance.
    struct alignas(64) WorkerScratch {
        UpcomingParents upcoming;
        CandidateParents parents, reversed;
        std::vector<Rescored> met;
    };
    std::vector<WorkerScratch> scratch(threads);
    // The candidates of each item scored, written when the item ends or
    // fails: they are scored in order, so after a failure the candidates
    // scored are known from these.
    std::vector<uint32_t> scoredIn(items, 0);
    auto allMet = [&] {
        std::vector<Rescored> met;
        for (WorkerScratch& own : scratch) met.insert(met.end(), own.met.begin(), own.met.end());
        return met;
    };
    try {
        forEachItem(items, threads, [&](unsigned worker, size_t item) {
            const size_t first = item * kCandidatesPerItem;
            const size_t last = std::min(candidates.size(), first + kCandidatesPerItem);
            // On one thread the items run in order, so the next item's candidates come next too.
            const size_t reach = threads == 1 ? candidates.size() : last;
            unsigned lastTo = std::numeric_limits<unsigned>::max();   // none yet, so the first node is looked up, node 0 too
            MoveTarget target;
            WorkerScratch& own = scratch[worker];
            size_t c = first;
            try {
                for (; c < last; ++c) {
                    if (candidates[c].to != lastTo) {
                        lastTo = candidates[c].to;
                        target = targetOf(network, lastTo);
                    }
                    const std::vector<const Node*>* next =
                        target.batched ? &own.upcoming.at(network, candidates, c, reach) : nullptr;
                    Rescored rescored;
                    gains[c] = gainOf(network, *scorers[worker], candidates[c], target, s, rescored, next,
                                      own.parents, own.reversed);
                    if (rescored.met()) {
                        rescored.candidate = c;
                        own.met.push_back(rescored);
                    }
                }
            } catch (...) {
                scoredIn[item] = static_cast<uint32_t>(c - first);
                throw;
            }
            scoredIn[item] = static_cast<uint32_t>(last - first);
        });
    } catch (...) {
        // The candidates before the one that failed were scored; their warnings come first.
        size_t done = 0;
        for (size_t item = 0; item < items; ++item) {
            done = item * kCandidatesPerItem + scoredIn[item];
            if (done < std::min(candidates.size(), (item + 1) * kCandidatesPerItem)) break;
        }
        std::vector<Rescored> met = allMet();
        printWarnings(network, met, done);
        throw;
    }
    std::vector<Rescored> met = allMet();
    printWarnings(network, met, candidates.size());
}

}  // namespace tarnwick
