#pragma once
// The moves of a search. A move (from, to) stands for making the edge
// from -> to: it removes that edge when it exists, reverses to -> from when
// that exists, and otherwise adds from -> to. Its kind is read from the
// network when it is applied, so undoing it needs the kind it had.

#include "network/edge_rules.hpp"
#include "network/network.hpp"

namespace tarnwick {

enum class MoveKind : int { None = 0, Removal = 1, Reversal = 2, Addition = 3 };

// Whether the move (from, to) may enter a candidate table, and its kind: a
// whitelisted edge is never removed, nor reversed unless both directions
// are whitelisted, and no move makes an edge the constraints forbid. The
// rules are the network's, built once for all the questions of a step.
inline MoveKind candidateKind(const Network& network, const EdgeRules& rules, const Node& from, const Node& to) {
    const unsigned x = from.nodeId, y = to.nodeId;
    const auto& whitelist = network.constraints.whitelistEdges;
    if (to.parents.count(x)) return (!whitelist.empty() && whitelist.count({x, y})) ? MoveKind::None : MoveKind::Removal;
    if (from.parents.count(y)) {
        if (!whitelist.empty() && whitelist.count({y, x}) && !whitelist.count({x, y})) return MoveKind::None;
        return rules.canHaveEdge(x, y) ? MoveKind::Reversal : MoveKind::None;
    }
    return rules.canHaveEdge(x, y) ? MoveKind::Addition : MoveKind::None;
}

// The same for a single question, by node ids.
inline MoveKind candidateKind(const Network& network, unsigned from, unsigned to) {
    return candidateKind(network, EdgeRules(network), *network.getNode(from), *network.getNode(to));
}

// Makes the move and returns its kind.
inline MoveKind makeMove(Network& network, unsigned from, unsigned to) {
    if (network.hasEdge(from, to)) {
        network.removeEdge(from, to);
        return MoveKind::Removal;
    }
    if (network.hasEdge(to, from)) {
        network.removeEdge(to, from);
        network.addEdge(from, to);
        return MoveKind::Reversal;
    }
    network.addEdge(from, to);
    return MoveKind::Addition;
}

// Undoes a move made with the kind makeMove returned.
inline void undoMove(Network& network, unsigned from, unsigned to, MoveKind kind) {
    switch (kind) {
    case MoveKind::Removal: network.addEdge(from, to); break;
    case MoveKind::Reversal:
        network.removeEdge(from, to);
        network.addEdge(to, from);
        break;
    case MoveKind::Addition: network.removeEdge(from, to); break;
    case MoveKind::None: break;
    }
}

}  // namespace tarnwick
