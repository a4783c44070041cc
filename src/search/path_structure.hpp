#pragma once
// The structure strings of a search's path lines, kept from one line to the
// next: each equals what the network's getStructureString(0) gives, but a
// move changes the parents of one or two nodes, so only their blocks are
// written again and only the blocks whose layer or text changed are placed
// again in the order; the rest keep their place. A line at 100,000 nodes
// then costs a pass over the nodes, not a sort of all their blocks.
//
// Serves the lines of one search, over which the network's nodes stay the
// same (a different number of nodes starts over). A network with a loop is
// left to getStructureString.

#include <cstdint>
#include <string>
#include <vector>

#include "network/node_layers.hpp"

namespace tarnwick {

class Network;
class Node;

class PathStructure {
public:
    // The structure string of the network as it is now.
    const std::string& of(Network& network);

private:
    void start(const Network& network);
    // Sets layer_; false when a node cannot be placed.
    bool placeAll();
    bool before(uint32_t a, uint32_t b) const;
    bool sameBlock(uint32_t a, uint32_t b) const;

    std::vector<Node*> nodes_;             // in id order
    std::vector<uint32_t> positionById_;   // into nodes_
    // Each node's parents' ids when its block was written, flat by node.
    std::vector<uint32_t> parentStart_, parentIds_;
    std::vector<std::string> blocks_;   // each node's block ("" for a factor's level node)
    std::vector<int> layer_, placedLayer_;
    std::vector<uint32_t> order_;   // the nodes with blocks, by layer then block
    std::string text_;
    // Scratch of a line.
    std::vector<uint32_t> parentPositions_, changed_, kept_;
    NodeLayerScratch layerScratch_;
    std::vector<char> isChanged_;
};

}  // namespace tarnwick
