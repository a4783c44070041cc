#include "search/path_structure.hpp"

#include <algorithm>
#include <iterator>

#include "network/network.hpp"
#include "network/node_layers.hpp"

namespace tarnwick {

namespace {

constexpr int kNotPlaced = -2;   // a placed layer no node has: every block is placed at the start
constexpr uint32_t kNoPosition = UINT32_MAX;

}  // namespace

void PathStructure::start(const Network& network) {
    nodes_.clear();
    nodes_.reserve(network.nodes.size());
    positionById_.assign(network.nodes.empty() ? 0 : size_t{network.nodes.rbegin()->first} + 1, kNoPosition);
    for (const auto& [id, node] : network.nodes) {
        positionById_[id] = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(node.get());
    }
    const size_t n = nodes_.size();
    parentStart_.assign(n + 1, 0);
    parentIds_.clear();
    blocks_.assign(n, std::string());
    for (size_t i = 0; i < n; ++i) {
        for (const auto& [pid, parent] : nodes_[i]->parents) parentIds_.push_back(pid);
        parentStart_[i + 1] = static_cast<uint32_t>(parentIds_.size());
        if (!nodes_[i]->isFactorLevel()) blocks_[i] = network.nodeBlock(*nodes_[i]);
    }
    placedLayer_.assign(n, kNotPlaced);
    order_.clear();
}

bool PathStructure::placeAll() {
    parentPositions_.clear();
    for (uint32_t pid : parentIds_) {
        if (pid >= positionById_.size() || positionById_[pid] == kNoPosition) return false;
        parentPositions_.push_back(positionById_[pid]);
    }
    return nodeLayers(parentStart_, parentPositions_, layer_, layerScratch_) == nodes_.size();
}

bool PathStructure::before(uint32_t a, uint32_t b) const {
    return layer_[a] != layer_[b] ? layer_[a] < layer_[b] : blocks_[a] < blocks_[b];
}

bool PathStructure::sameBlock(uint32_t a, uint32_t b) const { return layer_[a] == layer_[b] && blocks_[a] == blocks_[b]; }

const std::string& PathStructure::of(Network& network) {
    if (nodes_.size() != network.nodes.size() || nodes_.empty()) start(network);
    const size_t n = nodes_.size();
    // The parents now, against those each block was written for: a node
    // whose parents changed is written again.
    isChanged_.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        Node& node = *nodes_[i];
        node.mark = true;   // (as getStructureString leaves every node)
        const uint32_t from = parentStart_[i], count = parentStart_[i + 1] - from;
        bool same = node.parents.size() == count;
        if (same) {
            uint32_t k = from;
            for (const auto& [pid, parent] : node.parents)
                if (parentIds_[k++] != pid) {
                    same = false;
                    break;
                }
        }
        if (same) continue;
        isChanged_[i] = 1;
    }
    if (std::find(isChanged_.begin(), isChanged_.end(), 1) != isChanged_.end()) {
        // The flat lists again, with the changed nodes' new parents.
        std::vector<uint32_t> starts(n + 1, 0), ids;
        ids.reserve(parentIds_.size() + 2);
        for (size_t i = 0; i < n; ++i) {
            if (isChanged_[i]) {
                for (const auto& [pid, parent] : nodes_[i]->parents) ids.push_back(pid);
            } else {
                ids.insert(ids.end(), parentIds_.begin() + parentStart_[i], parentIds_.begin() + parentStart_[i + 1]);
            }
            starts[i + 1] = static_cast<uint32_t>(ids.size());
        }
        parentStart_.swap(starts);
        parentIds_.swap(ids);
        for (size_t i = 0; i < n; ++i) {
            if (!isChanged_[i] || blocks_[i].empty()) continue;
            std::string block = network.nodeBlock(*nodes_[i]);
            if (block == blocks_[i]) isChanged_[i] = 0;
            else blocks_[i].swap(block);
        }
    }
    if (!placeAll()) {
        // A loop, or a parent outside the network: left to the network's own
        // string (which places what it can, or refuses); start over at the next line.
        nodes_.clear();
        text_ = network.getStructureString(0);
        return text_;
    }
    // The blocks whose layer or text changed leave the order and come back at their new places.
    changed_.clear();
    for (size_t i = 0; i < n; ++i) {
        if (blocks_[i].empty()) continue;
        if (layer_[i] != placedLayer_[i]) isChanged_[i] = 1;
        if (isChanged_[i]) {
            changed_.push_back(static_cast<uint32_t>(i));
            placedLayer_[i] = layer_[i];
        }
    }
    if (!changed_.empty()) {
        kept_.clear();
        for (uint32_t i : order_)
            if (!isChanged_[i]) kept_.push_back(i);
        auto less = [this](uint32_t a, uint32_t b) { return before(a, b); };
        std::sort(changed_.begin(), changed_.end(), less);
        order_.clear();
        std::merge(kept_.begin(), kept_.end(), changed_.begin(), changed_.end(), std::back_inserter(order_), less);
    }
    // Each distinct block once (two nodes of one display name and the same parents give one).
    text_.clear();
    for (size_t k = 0; k < order_.size(); ++k)
        if (k == 0 || !sameBlock(order_[k], order_[k - 1])) text_ += blocks_[order_[k]];
    return text_;
}

}  // namespace tarnwick
