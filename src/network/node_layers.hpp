#pragma once
// The layers of a network's nodes, the order its structure strings list
// them in: a node without parents is in layer 0, any other one in the layer
// after its deepest parent (the longest path from a node without parents).
// A node on a loop, or below one, has no layer (-1).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarnwick {

// Scratch of nodeLayers, kept by callers that ask often.
struct NodeLayerScratch {
    std::vector<uint32_t> waiting, childStart, children, ready;
};

// The layers of n = start.size() - 1 nodes, the parents of node i being
// the nodes at positions parents[start[i] .. start[i + 1]) (each < n), into
// `layer`; returns how many nodes have one (n when there is no loop).
size_t nodeLayers(const std::vector<uint32_t>& start, const std::vector<uint32_t>& parents, std::vector<int>& layer,
                  NodeLayerScratch& scratch);

}  // namespace tarnwick
