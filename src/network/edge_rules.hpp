#pragma once
// Which edges a network may have, decided in one place. `edgeRule` is the
// rule itself; `Network::canHaveEdge` applies it to the network's constraint
// sets, and `EdgeRules` to flat per-node tables built once for a search that
// asks it for every ordered pair of nodes. The constraint sets do not change
// during a search, so the two answer alike.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tarnwick {

class Network;
class Node;

// What the rule reads of a node, as bits.
enum EdgeEndFlags : uint8_t { kEdgeFactorLevel = 1, kEdgeFactorMain = 2, kEdgeNoParent = 4, kEdgeNoChild = 8 };

// Whether an edge between two different nodes is allowed: its edge type
// (pair of data inputs) is allowed, it is not blacklisted, a node without
// children (`from`) or without parents (`to`) takes it only when it is
// whitelisted, and no factor level is at either end and no factor at its
// head. The lists are asked only when the answer depends on them.
template <class Blacklisted, class Whitelisted>
inline bool edgeRule(bool typeAllowed, uint8_t from, uint8_t to, Blacklisted blacklisted, Whitelisted whitelisted) {
    if (!typeAllowed || blacklisted()) return false;
    if (((from & kEdgeNoChild) || (to & kEdgeNoParent)) && !whitelisted()) return false;
    return !((from & kEdgeFactorLevel) || (to & (kEdgeFactorLevel | kEdgeFactorMain)));
}

class EdgeRules {
public:
    explicit EdgeRules(const Network& network);

    bool canHaveEdge(unsigned from, unsigned to) const;

    // The network's nodes in id order.
    const std::vector<Node*>& nodes() const { return order_; }

    // Whether a move may give `to` a parent it does not have, other than by
    // a whitelisted edge. When not, the only moves into `to` are removals of
    // its parents and the whitelisted edges into it (`whitelistedInto`), so
    // a search need not try every node as its parent.
    bool takesNewParents(const Node& to) const;
    // The sources of the whitelisted edges into a node, in increasing id.
    std::span<const unsigned> whitelistedInto(unsigned to) const;

private:
    static constexpr uint8_t kPresent = 16;
    const Network& network_;
    std::vector<Node*> order_;
    std::vector<uint32_t> input_;    // by node id: index of its data input
    std::vector<uint8_t> flags_;     // by node id: EdgeEndFlags and kPresent
    std::vector<char> allowed_;      // inputs x inputs
    std::vector<char> allowedInto_;  // by input: some input may point to it
    // The whitelisted edges ordered by head, then tail: heads and tails side
    // by side (most nodes have none, so nothing is kept per node).
    std::vector<unsigned> whitelistHeads_, whitelistTails_;
    size_t inputs_ = 0;
};

// The rule's flags of a node of the network.
uint8_t edgeEndFlags(const Network& network, unsigned id, const Node& node);

}  // namespace tarnwick
