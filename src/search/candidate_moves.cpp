// Candidate moves of the greedy search: which moves enter the table, their
// keys, the choice of the best move with random tie-breaking, and (for
// bnlearn networks) the update of the table after each move.
//
// A move (from, to) stands for making the edge from -> to: it removes that
// edge when it exists, reverses to -> from when that exists, and otherwise
// adds from -> to. Its kind is read from the network when it is applied.

#include <cmath>
#include <set>

#include "frame/random.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/edge_rules.hpp"
#include "search/candidate_gains.hpp"

namespace tarnwick {

namespace {

constexpr int kNoMove = 0, kRemoval = 1, kReversal = 2, kAddition = 3;
constexpr double kTieTolerance = 1e-8;

}  // namespace

int Network::candidateKind(unsigned from, unsigned to) const {
    if (hasEdge(from, to)) return whitelistEdges.count({from, to}) ? kNoMove : kRemoval;
    if (hasEdge(to, from)) {
        if (whitelistEdges.count({to, from}) && !whitelistEdges.count({from, to})) return kNoMove;
        return canHaveEdge(from, to) ? kReversal : kNoMove;
    }
    return canHaveEdge(from, to) ? kAddition : kNoMove;
}

int Network::makeMove(unsigned from, unsigned to) {
    if (hasEdge(from, to)) {
        removeEdge(from, to);
        return kRemoval;
    }
    if (hasEdge(to, from)) {
        removeEdge(to, from);
        addEdge(from, to);
        return kReversal;
    }
    addEdge(from, to);
    return kAddition;
}

void Network::undoMove(unsigned from, unsigned to, int kind) {
    switch (kind) {
    case kRemoval: addEdge(from, to); break;
    case kReversal:
        removeEdge(from, to);
        addEdge(to, from);
        break;
    case kAddition: removeEdge(from, to); break;
    default: break;
    }
}

// ---- the base search: every candidate keyed by the network score after it ----

void Network::findCandidateMoves() {
    candidateMoves.clear();
    for (const auto& [y, nodeY] : nodes) {
        for (const auto& [x, nodeX] : nodes) {
            if (x == y) continue;
            const int kind = candidateKind(x, y);
            if (kind == kNoMove) continue;
            makeMove(x, y);
            if (kind == kRemoval || !edgeClosesLoop(x, y)) candidateMoves.insert(calculateScore(), x, y);
            undoMove(x, y, kind);
        }
    }
}

namespace {

// Walks the table from its largest finite key: forms the group of moves
// within the tie tolerance of it and hands them (in from, to order) to
// `tryGroup`, which returns true when it made one of them. Continues with
// the next group while `accept(key)` holds and the group was not taken.
template <class Accept, class TryGroup>
bool walkGroups(const CandidateMoves& table, Accept accept, TryGroup tryGroup) {
    auto it = table.begin();
    while (it != table.end()) {
        while (it != table.end() && !std::isfinite(it->first)) ++it;
        if (it == table.end()) return false;
        const double b = it->first;
        if (!accept(b)) return false;
        std::set<NodePair> group;
        while (it != table.end() && std::fabs(it->first - b) < kTieTolerance) {
            const CandidateMoves::Entry& e = table.entry(it->second);
            group.insert({e.from, e.to});
            ++it;
        }
        if (tryGroup(b, group)) return true;
    }
    return false;
}

// Draws one member of a group: the only one, or the one at rand() mod size.
NodePair drawMember(const std::set<NodePair>& group) {
    if (group.size() == 1) return *group.begin();
    auto it = group.begin();
    std::advance(it, static_cast<size_t>(nextRandom()) % group.size());
    return *it;
}

}  // namespace

bool Network::makeBestMove(double& score) {
    const double current = score;
    return walkGroups(
        candidateMoves, [&](double b) { return b > current + kTieTolerance; },
        [&](double b, std::set<NodePair>& group) {
            const auto [from, to] = drawMember(group);
            makeMove(from, to);
            score = b;
            return true;
        });
}

// ---- the incremental bnlearn search: candidates keyed by their gain ----

namespace {

void addCandidate(const EdgeRules& rules, const Node& from, const Node& to, std::vector<CandidateMove>& out) {
    const int kind = rules.candidateKind(from, to);
    if (kind != kNoMove) out.push_back({from.nodeId, to.nodeId, kind});
}

// The moves into `to` from every other node, in the order of the nodes. A
// node that takes no new parents is offered only its own parents and the
// whitelisted edges into it, which are the only moves into it that can be
// candidates; so the nodes that cannot have parents (every SNP) cost nothing
// per other node and the table is built in time that grows with the nodes
// that can, not with the square of all nodes.
void addMovesInto(const NetworkBNLearn& network, const EdgeRules& rules, const Node& to,
                  std::vector<CandidateMove>& out) {
    if (rules.takesNewParents(to)) {
        for (const Node* from : rules.nodes())
            if (from != &to) addCandidate(rules, *from, to, out);
        return;
    }
    const std::vector<unsigned>& whitelisted = rules.whitelistedInto(to.nodeId);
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
        if (const Node* from = network.findNode(id)) addCandidate(rules, *from, to, out);
    }
}

// Scores the candidates and keeps those that gain.
void insertGaining(NetworkBNLearn& network, const std::vector<CandidateMove>& candidates, double s) {
    std::vector<double> gains;
    computeCandidateGains(network, candidates, s, gains);
    for (size_t c = 0; c < candidates.size(); ++c)
        if (gains[c] > 0) network.candidateMoves.insert(gains[c], candidates[c].from, candidates[c].to);
}

}  // namespace

void NetworkBNLearn::initCandidateMoves() {
    candidateMoves.clear();
    const EdgeRules rules(*this);
    const double s = sumNodeScores();
    std::vector<CandidateMove> candidates;
    for (const Node* nodeY : rules.nodes()) addMovesInto(*this, rules, *nodeY, candidates);
    insertGaining(*this, candidates, s);
}

bool NetworkBNLearn::makeBestMove(double& score) {
    unsigned movedFrom = 0, movedTo = 0;
    int movedKind = kNoMove;
    const bool moved = walkGroups(
        candidateMoves, [](double b) { return b > kTieTolerance; },
        [&](double b, std::set<NodePair>& group) {
            while (!group.empty()) {
                const NodePair choice = drawMember(group);
                const auto [from, to] = choice;
                const int kind = makeMove(from, to);
                // The network is acyclic between moves, so only the new edge can close a loop.
                if (kind != kRemoval && edgeClosesLoop(from, to)) {
                    undoMove(from, to, kind);
                    group.erase(choice);
                    continue;
                }
                setNodeScore(to, getNode(to)->prepareAndCalculateScore(*this));
                if (kind == kReversal) setNodeScore(from, getNode(from)->prepareAndCalculateScore(*this));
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
    if (movedKind == kReversal) changed.push_back(x);
    Node* nodeY = getNode(y);
    Node* nodeX = getNode(x);
    for (unsigned n : changed) candidateMoves.eraseTo(n);
    for (unsigned a : changed)
        candidateMoves.eraseFromIf(a, [&](unsigned b) {
            if (nodeY->parents.count(b)) return true;
            if (movedKind == kReversal && nodeX->parents.count(b)) return true;
            if (movedKind == kRemoval && a == y && b == x) return true;
            return false;
        });

    const EdgeRules rules(*this);
    const double s = sumNodeScores();
    std::vector<CandidateMove> candidates;
    for (unsigned n : changed) {
        const Node& nodeN = *getNode(n);
        addMovesInto(*this, rules, nodeN, candidates);
        for (const auto& [p, parent] : nodeN.parents) addCandidate(rules, nodeN, *parent, candidates);
    }
    if (movedKind == kRemoval) addCandidate(rules, *nodeY, *nodeX, candidates);
    insertGaining(*this, candidates, s);
    return true;
}

}  // namespace tarnwick
