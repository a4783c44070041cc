// Structure strings of class members from flat arrays (see the header). The
// layers and the order of the blocks follow Network::getStructureString: a
// node's layer is the length of the longest path to it from a node without
// parents, the layers come out in order, and within a layer the blocks come
// out in byte order, each distinct block once.

#include "network/member_structure_string.hpp"

#include <algorithm>
#include <set>

#include "network/network.hpp"
#include "network/node_positions.hpp"

namespace tarnwick {

namespace {

// Fills start/items, a flat list per key, from (key, item) pairs in the order given.
void flatLists(size_t keys, const std::vector<std::pair<uint32_t, uint32_t>>& pairs, std::vector<uint32_t>& start,
               std::vector<uint32_t>& items) {
    // The counts go one slot to the right of their key, so that the running sum turns them into
    // start offsets. With 3 keys and the pairs (0,a) (2,b) (0,c), start goes from 0,2,0,1 to
    // 0,2,2,3 and items becomes a,c,b; key 1 has the empty range from 2 to 2.
    start.assign(keys + 1, 0);
    for (const auto& [key, item] : pairs) ++start[key + 1];
    for (size_t k = 0; k < keys; ++k) start[k + 1] += start[k];
    items.resize(pairs.size());
    // A copy of the starts serves as the write cursors, so start itself stays intact, and items of
    // one key keep the order of their pairs.
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (const auto& [key, item] : pairs) items[fill[key]++] = item;
}

}  // namespace

// Splits the network into what each member shares and what the reversible edges can alter. Ids are
// turned into positions throughout, so that the later passes index flat arrays. The names must be
// complete before the ranks, and the reversible entries before the fixed edges, because each later
// step reads the earlier one.
MemberStructureString::MemberStructureString(const Network& network, const std::vector<ReversibleEdge>& edges) {
    const NodePositions positions(network);
    const std::vector<const Node*>& order = positions.nodes;
    const std::vector<uint32_t>& position = positions.byId;
    const size_t n = order.size();
    names_.reserve(n);
    isLevel_.reserve(n);
    for (const Node* node : order) {
        names_.push_back(node->getDisplayName());
        isLevel_.push_back(node->isFactorLevel() ? 1 : 0);
    }

    std::vector<uint32_t> byName(n);
    for (uint32_t i = 0; i < n; ++i) byName[i] = i;
    std::sort(byName.begin(), byName.end(), [&](uint32_t a, uint32_t b) { return names_[a] < names_[b]; });
    nameRank_.resize(n);
    for (size_t r = 0; r < n; ++r) {
        // A new rank starts only where the name differs from the one before: names B, A, B get the
        // ranks 1, 0, 1. Comparing ranks then equals comparing names. The pointers lead into
        // names_, which is not resized after this point.
        if (r == 0 || names_[byName[r]] != *nameOfRank_.back()) nameOfRank_.push_back(&names_[byName[r]]);
        nameRank_[byName[r]] = static_cast<uint32_t>(nameOfRank_.size() - 1);
    }

    std::set<std::pair<uint32_t, uint32_t>> reversibleEntries;   // (child, parent)
    std::vector<uint8_t> changes(n, 0);
    std::vector<std::pair<uint32_t, uint32_t>> incidence;
    // Each edge is listed at both ends, because either end can be its tail, depending on the
    // member. Both ends count as changing, as one gains the parent that the other loses when the
    // edge turns.
    for (uint32_t k = 0; k < edges.size(); ++k) {
        const uint32_t a = position[edges[k].from], b = position[edges[k].to];
        from_.push_back(a);
        to_.push_back(b);
        reversibleEntries.insert({b, a});
        incidence.push_back({a, k});
        incidence.push_back({b, k});
        changes[a] = changes[b] = 1;
    }
    flatLists(n, incidence, incidentStart_, incident_);

    std::vector<std::pair<uint32_t, uint32_t>> fixedEdges;   // (parent, child)
    fixedInDegree_.assign(n, 0);
    for (uint32_t i = 0; i < n; ++i)
        for (const auto& [pid, parent] : order[i]->parents)
            if (!reversibleEntries.count({i, position[pid]})) {
                // Factor level parents are kept here although blocks do not name them: they still
                // count towards the layers.
                fixedEdges.push_back({position[pid], i});
                ++fixedInDegree_[i];
            }
    flatLists(n, fixedEdges, childStart_, children_);

    fixedBlocks_.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        if (isLevel_[i]) continue;
        if (!changes[i]) {
            // No reversible edge touches this node, so its parents, and with them its block, are
            // the same in each member.
            fixedBlocks_[i] = network.nodeBlock(*order[i]);
            fixedByText_.push_back(i);
            continue;
        }
        changing_.push_back(i);
        std::vector<uint32_t> staying;
        for (const auto& [pid, parent] : order[i]->parents) {
            const uint32_t p = position[pid];
            if (!reversibleEntries.count({i, p}) && !isLevel_[p]) staying.push_back(nameRank_[p]);
        }
        std::sort(staying.begin(), staying.end());
        staying.erase(std::unique(staying.begin(), staying.end()), staying.end());
        stayingParentNames_.push_back(std::move(staying));
        // Taken from the in-degree and not from the list of names, so that a staying parent that
        // is a factor level, which has no name in the list, still counts as a parent.
        hasStayingParent_.push_back(fixedInDegree_[i] > 0 ? 1 : 0);
    }
    std::stable_sort(fixedByText_.begin(), fixedByText_.end(),
                     [&](uint32_t a, uint32_t b) { return fixedBlocks_[a] < fixedBlocks_[b]; });
    changingBlocks_.resize(changing_.size());
    // UINT32_MAX marks positions without a changing block: untouched nodes and factor levels.
    changingOf_.assign(n, UINT32_MAX);
    for (uint32_t c = 0; c < changing_.size(); ++c) changingOf_[changing_[c]] = c;
    // Everything starts out stale. written_ begins as the unturned orientation, so a first member
    // with no edge reversed would otherwise find no difference and leave its blocks empty.
    stale_.assign(changing_.size(), 1);
    written_.assign(edges.size(), 0);

    layer_.resize(n);
    inDegree_.resize(n);
    ready_.reserve(n);
    byLayer_.resize(fixedByText_.size());
    changingByLayer_.reserve(changing_.size());
}

// A topological pass with a stack. A node is pushed when its last incoming edge has been used up,
// so its layer is final by the time it is popped, whatever the order of the pops. With a->b, b->c
// and a->c, node c gets layer 1 from a and then 2 from b.
void MemberStructureString::placeInLayers(const std::vector<uint8_t>& reversed) {
    const size_t n = names_.size();
    std::copy(fixedInDegree_.begin(), fixedInDegree_.end(), inDegree_.begin());
    // A reversible edge counts at its head in this member, which is its `from` when it is
    // reversed.
    for (size_t k = 0; k < from_.size(); ++k) ++inDegree_[reversed[k] ? from_[k] : to_[k]];
    std::fill(layer_.begin(), layer_.end(), 0);
    ready_.clear();
    for (uint32_t i = 0; i < n; ++i)
        if (inDegree_[i] == 0) ready_.push_back(i);
    while (!ready_.empty()) {
        const uint32_t x = ready_.back();
        ready_.pop_back();
        auto reach = [&](uint32_t c) {
            layer_[c] = std::max(layer_[c], layer_[x] + 1);
            if (--inDegree_[c] == 0) ready_.push_back(c);
        };
        for (uint32_t c = childStart_[x]; c < childStart_[x + 1]; ++c) reach(children_[c]);
        // The incidence list also holds edges pointing into x; those are passed over and only the
        // edges leaving x are followed.
        for (uint32_t e = incidentStart_[x]; e < incidentStart_[x + 1]; ++e) {
            const uint32_t k = incident_[e];
            const uint32_t tail = reversed[k] ? to_[k] : from_[k];
            if (tail == x) reach(reversed[k] ? from_[k] : to_[k]);
        }
    }
    // Nodes that a loop keeps from being placed come out after every layer.
    int32_t last = -1;
    // A zero in-degree now marks exactly the nodes that were placed. Starting from -1 gives layer
    // 0 to the rest if none was.
    for (uint32_t i = 0; i < n; ++i)
        if (inDegree_[i] == 0) last = std::max(last, layer_[i]);
    for (uint32_t i = 0; i < n; ++i)
        if (inDegree_[i] != 0) layer_[i] = last + 1;
}

void MemberStructureString::writeChangingBlocks(const std::vector<uint8_t>& reversed) {
    for (size_t k = 0; k < from_.size(); ++k) {
        if (written_[k] == reversed[k]) continue;
        written_[k] = reversed[k];
        // Turning an edge alters the parents of both ends, so both blocks need writing again. An
        // end that is a factor level has no block to mark.
        for (uint32_t end : {from_[k], to_[k]})
            if (changingOf_[end] != UINT32_MAX) stale_[changingOf_[end]] = 1;
    }
    for (size_t c = 0; c < changing_.size(); ++c) {
        if (!stale_[c]) continue;
        stale_[c] = 0;
        const uint32_t v = changing_[c];
        // Copied, since the staying names are needed again for the next member, while the parents
        // gained through reversible edges hold for this one alone.
        parentNames_.assign(stayingParentNames_[c].begin(), stayingParentNames_[c].end());
        bool hasParent = hasStayingParent_[c] != 0;
        for (uint32_t e = incidentStart_[v]; e < incidentStart_[v + 1]; ++e) {
            const uint32_t k = incident_[e];
            const uint32_t head = reversed[k] ? from_[k] : to_[k];
            if (head != v) continue;
            hasParent = true;
            const uint32_t tail = reversed[k] ? to_[k] : from_[k];
            if (!isLevel_[tail]) parentNames_.push_back(nameRank_[tail]);
        }
        std::sort(parentNames_.begin(), parentNames_.end());
        std::string& block = changingBlocks_[c];
        block.assign(1, '[');
        block += names_[v];
        if (hasParent) {
            block += '|';
            for (size_t r = 0; r < parentNames_.size(); ++r) {
                // Sorting has put equal names side by side, so each is written once: ranks 0, 2, 2
                // give the names of 0 and 2 with one colon between them.
                if (r > 0 && parentNames_[r] == parentNames_[r - 1]) continue;
                if (r > 0) block += ':';
                block += *nameOfRank_[parentNames_[r]];
            }
        }
        block += ']';
    }
}

// The layers and blocks have to be brought up to date first, as the sorting and merging below read
// both.
const std::string& MemberStructureString::write(const std::vector<uint8_t>& reversed) {
    placeInLayers(reversed);
    writeChangingBlocks(reversed);

    // The nodes with fixed blocks by layer, each layer in byte order of the
    // blocks (a stable counting sort of the presorted list), and the changing
    // nodes by layer and block.
    int32_t layers = 0;
    for (int32_t l : layer_) layers = std::max(layers, l + 1);
    layerStart_.assign(static_cast<size_t>(layers) + 1, 0);
    for (uint32_t i : fixedByText_) ++layerStart_[static_cast<size_t>(layer_[i]) + 1];
    for (size_t l = 0; l < static_cast<size_t>(layers); ++l) layerStart_[l + 1] += layerStart_[l];
    {
        // Large enough for the layer offsets: each layer holds at least one node, so there are no
        // more layers than nodes.
        std::vector<uint32_t>& fill = inDegree_;   // free again after the layering
        std::copy(layerStart_.begin(), layerStart_.end() - 1, fill.begin());
        for (uint32_t i : fixedByText_) byLayer_[fill[static_cast<size_t>(layer_[i])]++] = i;
    }
    changingByLayer_.resize(changing_.size());
    for (uint32_t c = 0; c < changing_.size(); ++c) changingByLayer_[c] = c;
    std::sort(changingByLayer_.begin(), changingByLayer_.end(), [&](uint32_t a, uint32_t b) {
        const int32_t la = layer_[changing_[a]], lb = layer_[changing_[b]];
        return la != lb ? la < lb : changingBlocks_[a] < changingBlocks_[b];
    });

    text_.clear();
    size_t c = 0;
    for (int32_t l = 0; l < layers; ++l) {
        const std::string* previous = nullptr;
        auto put = [&](const std::string& block) {
            // Both lists are merged in byte order, so equal blocks arrive one after the other and
            // a look at the last one is enough. `previous` starts afresh with each layer, so the
            // same text may appear again in another layer.
            if (previous && *previous == block) return;
            text_ += block;
            previous = &block;
        };
        uint32_t f = layerStart_[static_cast<size_t>(l)];
        const uint32_t fEnd = layerStart_[static_cast<size_t>(l) + 1];
        // c runs on across the layers, because changingByLayer_ is one list sorted by layer first,
        // whereas f restarts from the offsets of each layer.
        while (f < fEnd || (c < changingByLayer_.size() && layer_[changing_[changingByLayer_[c]]] == l)) {
            const bool changingLeft = c < changingByLayer_.size() && layer_[changing_[changingByLayer_[c]]] == l;
            // On equal text the fixed block goes first; the output is the same either way, since
            // put drops the second one.
            if (f < fEnd && (!changingLeft || !(changingBlocks_[changingByLayer_[c]] < fixedBlocks_[byLayer_[f]]))) {
                put(fixedBlocks_[byLayer_[f++]]);
            } else {
                put(changingBlocks_[changingByLayer_[c++]]);
            }
        }
    }
    return text_;
}

}  // namespace tarnwick
