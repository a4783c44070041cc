/*
 * Flattens a network's edge constraints into tables indexed by node id and by data input, then
 * answers edge questions from them. The constructor fills everything in one go, and later changes
 * to nodes or allowed types do not reach the tables. Black and white lists are still looked up in
 * the network by canHaveEdge, so the network must outlive this object.
 */
#include "network/edge_rules.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "network/network.hpp"

namespace tarnwick {

uint8_t edgeEndFlags(const Network& network, unsigned id, const Node& node) {
    uint8_t f = 0;
    if (node.isFactorLevel()) f |= kEdgeFactorLevel;
    if (node.isFactor()) f |= kEdgeFactorMain;
    if (network.constraints.noParentNodes.count(id)) f |= kEdgeNoParent;
    if (network.constraints.noChildNodes.count(id)) f |= kEdgeNoChild;
    return f;
}

EdgeRules::EdgeRules(const Network& network) : network_(network) {
    // The node map is ordered by id, so its last key is the largest and sizes the tables.
    const unsigned maxId = network.nodes.empty() ? 0 : network.nodes.rbegin()->first;
    input_.assign(maxId + 1, 0);
    flags_.assign(maxId + 1, 0);
    std::map<unsigned, uint32_t> inputIndex;
    for (const auto& [id, node] : network.nodes) {
        order_.push_back(node.get());
        // The size is read before the insertion, so new inputs are numbered from 0, and a repeated
        // input keeps its first index: inputs 4, 7, 4 give 0, 1, 0.
        auto [it, added] = inputIndex.emplace(node->getDataInputNumber(), static_cast<uint32_t>(inputIndex.size()));
        input_[id] = it->second;
        // kPresent tells a node without flags from a gap in the ids.
        flags_[id] = static_cast<uint8_t>(edgeEndFlags(network, id, *node) | kPresent);
    }
    inputs_ = inputIndex.size();
    allowed_.assign(inputs_ * inputs_, 0);
    for (const auto& [a, ia] : inputIndex)
        for (const auto& [b, ib] : inputIndex)
            allowed_[ia * inputs_ + ib] = network.constraints.allowedEdgeTypes.count({a, b}) ? 1 : 0;
    allowedInto_.assign(inputs_, 0);
    for (size_t ia = 0; ia < inputs_; ++ia)
        for (size_t ib = 0; ib < inputs_; ++ib)
            if (allowed_[ia * inputs_ + ib]) allowedInto_[ib] = 1;
    // The set is ordered by tail first, so the pairs are turned round and sorted again to allow a
    // binary search by head.
    std::vector<std::pair<unsigned, unsigned>> byHead;
    for (const auto& [from, to] : network.constraints.whitelistEdges) byHead.emplace_back(to, from);
    std::sort(byHead.begin(), byHead.end());
    for (const auto& [to, from] : byHead) {
        whitelistHeads_.push_back(to);
        whitelistTails_.push_back(from);
    }
}

bool EdgeRules::takesNewParents(const Node& to) const {
    const unsigned y = to.nodeId;
    // An id outside the tables counts as open to parents, so the caller does not skip it.
    if (y >= flags_.size() || !(flags_[y] & kPresent)) return true;
    const uint8_t t = flags_[y];
    if (t & (kEdgeFactorLevel | kEdgeFactorMain | kEdgeNoParent)) return false;
    return allowedInto_[input_[y]] != 0;
}

std::span<const unsigned> EdgeRules::whitelistedInto(unsigned to) const {
    // Edges 3 to 5, 1 to 5 and 2 to 4 are stored as heads 4, 5, 5 and tails 2, 1, 3, so asking for
    // 5 yields 1 and 3. The span points into this object's own vector.
    const auto [first, last] = std::equal_range(whitelistHeads_.begin(), whitelistHeads_.end(), to);
    return {whitelistTails_.data() + (first - whitelistHeads_.begin()), static_cast<size_t>(last - first)};
}

bool EdgeRules::canHaveEdge(unsigned from, unsigned to) const {
    if (from >= flags_.size() || to >= flags_.size() || !(flags_[from] & kPresent) || !(flags_[to] & kPresent))
        return network_.canHaveEdge(from, to);   // its error for a node that is not in the network
    if (from == to) return false;
    const EdgeConstraints& c = network_.constraints;
    return edgeRule(
        allowed_[input_[from] * inputs_ + input_[to]] != 0, flags_[from], flags_[to],
        [&] { return !c.blacklistEdges.empty() && c.blacklistEdges.count({from, to}) != 0; },
        [&] { return c.whitelistEdges.count({from, to}) != 0; });
}

}  // namespace tarnwick
