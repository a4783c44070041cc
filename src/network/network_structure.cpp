// Loops, layers and the structure string "[a][b|a][c|a:b]".
//
// A node's layer is the length of the longest path to it from a node without
// parents, so every parent stands in an earlier layer. Both loop detection and
// the layering run as one topological pass (linear in nodes plus edges);
// nodes on a directed cycle, or downstream of one, are never placed.

#include <algorithm>
#include <cstdint>
#include <queue>
#include <stdexcept>
#include <string_view>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "network/node_layers.hpp"
#include "network/structure_string.hpp"

namespace tarnwick {

namespace {

// Layer of every node in id order, -1 for nodes that cannot be placed.
std::vector<int> layersOf(const std::map<unsigned, std::unique_ptr<Node>>& nodes, std::vector<Node*>& order) {
    order.clear();
    order.reserve(nodes.size());
    constexpr uint32_t kAbsent = UINT32_MAX;
    std::vector<uint32_t> position(nodes.empty() ? 0 : size_t{nodes.rbegin()->first} + 1, kAbsent);   // by id
    for (const auto& [id, node] : nodes) {
        position[id] = static_cast<uint32_t>(order.size());
        order.push_back(node.get());
    }
    std::vector<uint32_t> start(order.size() + 1, 0), parents;
    for (size_t i = 0; i < order.size(); ++i) {
        for (const auto& [pid, parent] : order[i]->parents) {
            if (pid >= position.size() || position[pid] == kAbsent) throw std::out_of_range("parent outside the network");
            parents.push_back(position[pid]);
        }
        start[i + 1] = static_cast<uint32_t>(parents.size());
    }
    std::vector<int> layer;
    NodeLayerScratch scratch;
    nodeLayers(start, parents, layer, scratch);
    return layer;
}

}  // namespace

bool Network::hasLoop() {
    std::vector<Node*> order;
    std::vector<int> layer = layersOf(nodes, order);
    bool loop = false;
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->mark = layer[i] >= 0;
        loop = loop || layer[i] < 0;
    }
    return loop;
}

void Network::printLoopNodes() const {
    print("Loop:\n");
    for (const auto& [id, node] : nodes)
        if (!node->mark) print(nodeBlock(*node) + "\n");
}

std::string Network::nodeBlock(const Node& node) const {
    std::string block(1, '[');
    block += node.getDisplayName();
    if (!node.parents.empty()) {
        std::set<std::string> names;
        for (const auto& [pid, parent] : node.parents)
            if (!parent->isFactorLevel()) names.insert(parent->getDisplayName());
        block += "|";
        bool first = true;
        for (const std::string& n : names) {
            if (!first) block += ":";
            block += n;
            first = false;
        }
    }
    return block + "]";
}

std::string Network::getStructureString(size_t maxLength) {
    std::vector<Node*> order;
    std::vector<int> layer = layersOf(nodes, order);
    int last = -1;
    for (int l : layer) last = std::max(last, l);
    // Unplaceable nodes come out together in one final layer.
    const int stuckLayer = last + 1;
    // The blocks layer by layer, each layer's in byte order and once each
    // (two nodes of one display name and the same parents give one block).
    // They are written end to end into one text and ordered as views of it.
    struct Block {
        int layer;
        size_t start, length;
    };
    std::string text;
    std::vector<Block> blocks;
    blocks.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i]->mark = true;
        if (order[i]->isFactorLevel()) continue;
        const size_t start = text.size();
        text += nodeBlock(*order[i]);
        blocks.push_back({layer[i] < 0 ? stuckLayer : layer[i], start, text.size() - start});
    }
    auto view = [&](const Block& b) { return std::string_view(text).substr(b.start, b.length); };
    auto before = [&](const Block& a, const Block& b) {
        return a.layer != b.layer ? a.layer < b.layer : view(a) < view(b);
    };
    // The first `count` blocks in order, once each.
    auto joined = [&](size_t count) {
        std::string result;
        for (size_t k = 0; k < count; ++k)
            if (k == 0 || blocks[k].layer != blocks[k - 1].layer || view(blocks[k]) != view(blocks[k - 1]))
                result += view(blocks[k]);
        return result;
    };
    std::string result;
    if (maxLength == 0) {
        std::sort(blocks.begin(), blocks.end(), before);
        result.reserve(text.size());
        result = joined(blocks.size());
    } else {
        // A cut string needs only the first blocks in order: every block is at
        // least "[x]", so maxLength / 3 + 1 blocks reach past the cut unless
        // some repeat; then twice as many are ordered, and so on.
        size_t count = std::min(blocks.size(), maxLength / 3 + 1);
        for (;;) {
            std::partial_sort(blocks.begin(), blocks.begin() + static_cast<std::ptrdiff_t>(count), blocks.end(), before);
            result = joined(count);
            if (result.size() > maxLength || count == blocks.size()) break;
            count = std::min(blocks.size(), 2 * count);
        }
        if (result.size() > maxLength) {
            result.resize(maxLength);
            result += "...";
        }
    }
    return result;
}

void Network::loadFromStructureString(const std::string& text, const std::string& prefix) {
    std::vector<StructureBlock> blocks;
    std::string problem;
    size_t position = 0;
    const std::string shown = text.size() > 300 ? text.substr(0, 300) + "..." : text;
    if (!text.empty() && !parseStructureString(text, blocks, problem, position))
        fatalError(cat("The structure string \"", shown, "\" cannot be read: ", problem, " at character ", position,
                       "!\n Check that you have set the correct input format for the network - should like this "
                       "\"[A][B][C|A:B]\" for this network input option."));
    // Every node first, so that a parent may come after its child.
    if (prefix.empty()) {
        for (const StructureBlock& block : blocks) {
            // On one channel, so that -so leaves the whole message.
            if (hasNode(block.child))
                fatalError(cat("Node ", block.child, " is repeated in the network file: its second block is at "
                               "character ", block.position, " of the structure string!"));
            addNode(block.child, cat("the block at character ", block.position, " of the structure string"));
        }
    }
    for (const StructureBlock& block : blocks) {
        const std::string child = prefix + block.child;
        for (const std::string& name : block.parents) {
            const std::string parent = prefix + name;
            if (parent == child)
                fatalError(cat("Node ", child, " is its own parent in the block at character ", block.position,
                               " of the structure string \"", shown, "\"!"));
            if (!hasNode(parent))
                fatalError(cat("The parent ", parent, " of node ", child, " in the block at character ",
                               block.position, " of the structure string \"", shown,
                               "\" has no block of its own!"));
            if (!hasEdgeByName(parent, child)) addEdgeByName(parent, child);
        }
    }
    if (nodes.empty() && prefix.empty())
        fatalError("Failed to load a network with any nodes!\n Check that you have set the correct input format for the "
                   "network - should like this \"[A][B][C|A:B]\" for this network input option.");
}

}  // namespace tarnwick

namespace tarnwick {

bool Network::edgeClosesLoop(unsigned from, unsigned to) {
    // A loop through from -> to is a path to ~> from: look for `to` among the
    // ancestors of `from` (and of the level nodes of its factor).
    thread_local std::vector<unsigned> seen;
    thread_local unsigned epoch = 0;
    thread_local std::vector<const Node*> stack;
    const unsigned maxId = nodes.empty() ? 0 : nodes.rbegin()->first;
    if (seen.size() <= maxId) seen.resize(maxId + 1, 0);
    if (++epoch == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        epoch = 1;
    }
    stack.clear();
    auto push = [&](unsigned id) {
        if (id <= maxId && seen[id] != epoch) {
            seen[id] = epoch;
            if (const Node* n = findNode(id)) stack.push_back(n);
        }
    };
    push(from);
    for (unsigned level : allNodeData->factorGroup(from)) push(level);
    while (!stack.empty()) {
        const Node* n = stack.back();
        stack.pop_back();
        if (n->nodeId == to) return true;
        for (const auto& [pid, parent] : n->parents) push(pid);
    }
    return false;
}

}  // namespace tarnwick
