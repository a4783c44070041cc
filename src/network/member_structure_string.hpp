#pragma once
// The structure strings of the members of an equivalence class, byte for byte
// what Network::getStructureString(0) gives on each member, without setting
// the network to the member.
//
// The members differ from the network only in the directions of its
// reversible edges. The blocks of the nodes those edges do not touch, and the
// order of those blocks by text, are worked out once; a member then costs one
// topological pass over flat arrays, the blocks of the nodes that change, and
// the text itself: linear in the size of the network.

#include <cstdint>
#include <string>
#include <vector>

#include "network/equivalence_class_walk.hpp"

namespace tarnwick {

class Network;

class MemberStructureString {
public:
    // `edges` as the network has them now; the network is only read here.
    MemberStructureString(const Network& network, const std::vector<ReversibleEdge>& edges);

    // The structure string of the member in which edge k points from its
    // `to` to its `from` exactly when reversed[k] is nonzero. The member must
    // have no loop. The text stays valid until the next call.
    const std::string& write(const std::vector<uint8_t>& reversed);

private:
    void placeInLayers(const std::vector<uint8_t>& reversed);
    void writeChangingBlocks(const std::vector<uint8_t>& reversed);

    // Nodes by position in id order.
    std::vector<std::string> names_;              // display names
    std::vector<uint32_t> nameRank_;              // place of the name in byte order; equal names, equal places
    std::vector<const std::string*> nameOfRank_;
    std::vector<uint8_t> isLevel_;                // factor level nodes: no block, no name as a parent
    std::vector<uint32_t> childStart_, children_; // edges that never change, by parent
    std::vector<uint32_t> fixedInDegree_;
    std::vector<uint32_t> from_, to_;             // the reversible edges, as the network has them
    std::vector<uint32_t> incidentStart_, incident_;

    std::vector<std::string> fixedBlocks_;        // by position; empty for changing and level nodes
    std::vector<uint32_t> fixedByText_;           // nodes with a fixed block, in byte order of the blocks

    // Nodes whose parents change: the names of their parents that stay
    // (sorted, once each), whether they have any parent that stays, and the
    // block of the member at hand.
    std::vector<uint32_t> changing_;
    std::vector<std::vector<uint32_t>> stayingParentNames_;   // name ranks
    std::vector<uint8_t> hasStayingParent_;
    std::vector<std::string> changingBlocks_;
    // The orientation the blocks were last written for; a block is written
    // again only when one of its node's reversible edges has turned since.
    std::vector<uint8_t> written_;
    std::vector<uint8_t> stale_;                  // by changing node
    std::vector<uint32_t> changingOf_;            // position -> changing node

    // Scratch reused by every member.
    std::vector<int32_t> layer_;
    std::vector<uint32_t> inDegree_, ready_, layerStart_, byLayer_, changingByLayer_;
    std::vector<uint32_t> parentNames_;
    std::string text_;
};

}  // namespace tarnwick
