#include "network/node_layers.hpp"

#include <algorithm>

namespace tarnwick {

size_t nodeLayers(const std::vector<uint32_t>& start, const std::vector<uint32_t>& parents, std::vector<int>& layer,
                  NodeLayerScratch& s) {
    const size_t n = start.size() - 1;
    // Each node's children, as one flat list by parent.
    s.waiting.resize(n);
    s.childStart.assign(n + 1, 0);
    for (size_t i = 0; i < n; ++i) {
        s.waiting[i] = start[i + 1] - start[i];
        for (uint32_t k = start[i]; k < start[i + 1]; ++k) ++s.childStart[parents[k] + 1];
    }
    for (size_t i = 0; i < n; ++i) s.childStart[i + 1] += s.childStart[i];
    s.children.resize(s.childStart[n]);
    s.ready.assign(s.childStart.begin(), s.childStart.end() - 1);   // (the fill points, for now)
    for (size_t i = 0; i < n; ++i)
        for (uint32_t k = start[i]; k < start[i + 1]; ++k) s.children[s.ready[parents[k]]++] = static_cast<uint32_t>(i);
    // The longest path from a node without parents, in one topological pass.
    layer.assign(n, -1);
    s.ready.clear();
    for (size_t i = 0; i < n; ++i)
        if (s.waiting[i] == 0) {
            layer[i] = 0;
            s.ready.push_back(static_cast<uint32_t>(i));
        }
    size_t placed = 0;
    while (!s.ready.empty()) {
        const uint32_t i = s.ready.back();
        s.ready.pop_back();
        ++placed;
        for (uint32_t k = s.childStart[i]; k < s.childStart[i + 1]; ++k) {
            const uint32_t c = s.children[k];
            layer[c] = std::max(layer[c], layer[i] + 1);
            if (--s.waiting[c] == 0) s.ready.push_back(c);
        }
    }
    // Children that were reached but still wait for a parent keep a partial layer; clear it.
    if (placed < n)
        for (size_t i = 0; i < n; ++i)
            if (s.waiting[i] != 0) layer[i] = -1;
    return placed;
}

}  // namespace tarnwick
