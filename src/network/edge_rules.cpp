#include "network/edge_rules.hpp"

#include <map>

#include "network/network.hpp"

namespace tarnwick {

EdgeRules::EdgeRules(const Network& network) : network_(network) {
    const unsigned maxId = network.nodes.empty() ? 0 : network.nodes.rbegin()->first;
    input_.assign(maxId + 1, 0);
    flags_.assign(maxId + 1, 0);
    std::map<unsigned, uint32_t> inputIndex;
    for (const auto& [id, node] : network.nodes) {
        order_.push_back(node.get());
        auto [it, added] = inputIndex.emplace(node->getDataInputNumber(), static_cast<uint32_t>(inputIndex.size()));
        input_[id] = it->second;
        uint8_t f = kPresent;
        if (node->isFactorLevel()) f |= kFactorLevel;
        if (node->isFactor()) f |= kFactorMain;
        if (network.constraints.noParentNodes.count(id)) f |= kNoParent;
        if (network.constraints.noChildNodes.count(id)) f |= kNoChild;
        flags_[id] = f;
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
    whitelistedInto_.assign(maxId + 1, {});
    for (const auto& [from, to] : network.constraints.whitelistEdges)
        if (to <= maxId) whitelistedInto_[to].push_back(from);   // the set is ordered by from
}

bool EdgeRules::takesNewParents(const Node& to) const {
    const unsigned y = to.nodeId;
    if (y >= flags_.size() || !(flags_[y] & kPresent)) return true;
    const uint8_t t = flags_[y];
    if (t & (kFactorLevel | kFactorMain | kNoParent)) return false;
    return allowedInto_[input_[y]] != 0;
}

const std::vector<unsigned>& EdgeRules::whitelistedInto(unsigned to) const {
    static const std::vector<unsigned> kNone;
    return to < whitelistedInto_.size() ? whitelistedInto_[to] : kNone;
}

bool EdgeRules::canHaveEdge(unsigned from, unsigned to) const {
    if (from >= flags_.size() || to >= flags_.size() || !(flags_[from] & kPresent) || !(flags_[to] & kPresent))
        return network_.canHaveEdge(from, to);   // its error for a node that is not in the network
    if (from == to) return false;
    if (!allowed_[input_[from] * inputs_ + input_[to]]) return false;
    if (!network_.constraints.blacklistEdges.empty() && network_.constraints.blacklistEdges.count({from, to})) return false;
    const uint8_t f = flags_[from], t = flags_[to];
    if ((f & kNoChild) || (t & kNoParent)) {
        const bool whitelisted = network_.constraints.whitelistEdges.count({from, to}) != 0;
        if ((f & kNoChild) && !whitelisted) return false;
        if ((t & kNoParent) && !whitelisted) return false;
    }
    if ((f & kFactorLevel) || (t & (kFactorLevel | kFactorMain))) return false;
    return true;
}

}  // namespace tarnwick
