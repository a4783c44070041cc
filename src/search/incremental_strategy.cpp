#include "search/incremental_strategy.hpp"

#include <algorithm>
#include <span>
#include <vector>

#include "frame/parallel_items.hpp"
#include "frame/thread_count.hpp"

#include "models/bnlearn/network_bnlearn.hpp"
#include "network/edge_rules.hpp"
#include "search/candidate_groups.hpp"
#include "search/moves.hpp"

namespace tarnwick {

namespace {

template <class Offer>
void addCandidate(const Network& network, const EdgeRules& rules, const Node& from, const Node& to, Offer& offer) {
    const MoveKind kind = candidateKind(network, rules, from, to);
    if (kind != MoveKind::None) offer(CandidateMove{from.nodeId, to.nodeId, kind});
}

// The moves into `to` from every other node, in the order of the nodes. A
// node that takes no new parents is offered only its own parents and the
// whitelisted edges into it, which are the only moves into it that can be
// candidates; so the nodes that cannot have parents (every SNP) cost nothing
// per other node and the table is built in time that grows with the nodes
// that can, not with the square of all nodes.
//
// Listing the moves from every other node reads every node, one cache miss
// each at genome scale: a network of at least two items of kNodesPerItem
// nodes lists them on the threads, an item a range of nodes, and offers
// them afterwards in the order of the nodes, as one thread does.
constexpr size_t kNodesPerItem = 1024;

template <class Offer>
void addMovesInto(const Network& network, const EdgeRules& rules, const Node& to, Offer& offer) {
    if (rules.takesNewParents(to)) {
        const std::vector<Node*>& nodes = rules.nodes();
        const size_t items = (nodes.size() + kNodesPerItem - 1) / kNodesPerItem;
        const unsigned threads = items < 2 ? 1 : threadCount();
        if (threads <= 1) {
            for (const Node* from : nodes)
                if (from != &to) addCandidate(network, rules, *from, to, offer);
            return;
        }
        std::vector<std::vector<CandidateMove>> listed(items);
        forEachItem(items, threads, [&](unsigned, size_t item) {
            auto list = [&](const CandidateMove& move) { listed[item].push_back(move); };
            const size_t last = std::min(nodes.size(), (item + 1) * kNodesPerItem);
            for (size_t k = item * kNodesPerItem; k < last; ++k)
                if (nodes[k] != &to) addCandidate(network, rules, *nodes[k], to, list);
        });
        for (const std::vector<CandidateMove>& moves : listed) offer(std::span<const CandidateMove>(moves));
        return;
    }
    const std::span<const unsigned> whitelisted = rules.whitelistedInto(to.nodeId);
    auto w = whitelisted.begin();
    auto p = to.parents.begin();
    while (w != whitelisted.end() || p != to.parents.end()) {
        unsigned id;
        if (p == to.parents.end() || (w != whitelisted.end() && *w < p->first)) id = *w++;
        else {
            id = p->first;
            if (w != whitelisted.end() && *w == id) ++w;
            ++p;
        }
        if (id == to.nodeId) continue;
        if (const Node* from = network.findNode(id)) addCandidate(network, rules, *from, to, offer);
    }
}

}  // namespace

void IncrementalStrategy::offer(const CandidateMove& move, double s) {
    candidates_.push_back(move);
    if (candidates_.size() >= batch_) insertGaining(s);
}

void IncrementalStrategy::offer(std::span<const CandidateMove> moves, double s) {
    while (!moves.empty()) {
        const size_t taken = std::min(moves.size(), batch_ - candidates_.size());
        candidates_.insert(candidates_.end(), moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(taken));
        moves = moves.subspan(taken);
        if (candidates_.size() >= batch_) insertGaining(s);
    }
}

void IncrementalStrategy::insertGaining(double s) {
    computeCandidateGains(network_, candidates_, s, gains_);
    for (size_t c = 0; c < candidates_.size(); ++c)
        if (gains_[c] > 0) candidateMoves_.insert(gains_[c], candidates_[c].from, candidates_[c].to);
    candidates_.clear();
}

void IncrementalStrategy::start() {
    candidateMoves_.clear();
    const EdgeRules& rules = rules_.emplace(network_);
    const double s = network_.sumNodeScores();
    Offer offer{*this, s};
    for (const Node* nodeY : rules.nodes()) addMovesInto(network_, rules, *nodeY, offer);
    insertGaining(s);
}

bool IncrementalStrategy::makeBestMove(double& score) {
    NetworkBNLearn& network = network_;
    unsigned movedFrom = 0, movedTo = 0;
    MoveKind movedKind = MoveKind::None;
    const bool moved = walkGroups(
        candidateMoves_, [](double b) { return b > kTieTolerance; },
        [&](double b, std::set<NodePair>& group) {
            while (!group.empty()) {
                const NodePair choice = drawMember(group);
                const auto [from, to] = choice;
                const MoveKind kind = makeMove(network, from, to);
                // The network is acyclic between moves, so only the new edge can close a loop.
                if (kind != MoveKind::Removal && network.edgeClosesLoop(from, to)) {
                    undoMove(network, from, to, kind);
                    group.erase(choice);
                    continue;
                }
                const ScoreContext context = network.scoreContext();
                network.setNodeScore(to, network.getNode(to)->prepareAndCalculateScore(context));
                if (kind == MoveKind::Reversal)
                    network.setNodeScore(from, network.getNode(from)->prepareAndCalculateScore(context));
                score += b;
                movedFrom = from;
                movedTo = to;
                movedKind = kind;
                return true;
            }
            return false;
        });
    if (!moved) return false;

    // Update the table: drop the entries the move made stale, then add the
    // moves into and out of the changed nodes with their new gains.
    const unsigned x = movedFrom, y = movedTo;
    std::vector<unsigned> changed = {y};
    if (movedKind == MoveKind::Reversal) changed.push_back(x);
    Node* nodeY = network.getNode(y);
    Node* nodeX = network.getNode(x);
    for (unsigned n : changed) candidateMoves_.eraseTo(n);
    for (unsigned a : changed)
        candidateMoves_.eraseFromIf(a, [&](unsigned b) {
            if (nodeY->parents.count(b)) return true;
            if (movedKind == MoveKind::Reversal && nodeX->parents.count(b)) return true;
            if (movedKind == MoveKind::Removal && a == y && b == x) return true;
            return false;
        });

    const EdgeRules& rules = rules_ ? *rules_ : rules_.emplace(network);
    const double s = network.sumNodeScores();
    Offer offer{*this, s};
    for (unsigned n : changed) {
        const Node& nodeN = *network.getNode(n);
        addMovesInto(network, rules, nodeN, offer);
        for (const auto& [p, parent] : nodeN.parents) addCandidate(network, rules, nodeN, *parent, offer);
    }
    if (movedKind == MoveKind::Removal) addCandidate(network, rules, *nodeY, *nodeX, offer);
    insertGaining(s);
    return true;
}

}  // namespace tarnwick
