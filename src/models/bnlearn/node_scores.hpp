#pragma once
// The kept scores of a network's nodes, by node id: (id, score) pairs in
// increasing id order in one array, 16 bytes a node where a tree map takes
// 48. Passes run in id order, as over a map, so sums come out the same.
//
// Scores are set in id order when a network is scored whole; setting the
// score of a node already held overwrites it in place, and a node added out
// of order is inserted at its place.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace tarnwick {

class NodeScores {
public:
    using Entry = std::pair<unsigned, double>;
    using const_iterator = std::vector<Entry>::const_iterator;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    // The entry of the node, or end().
    const_iterator find(unsigned id) const {
        const auto it = lowerBound(id);
        return it != entries_.end() && it->first == id ? it : entries_.end();
    }

    void set(unsigned id, double score) {
        if (entries_.empty() || entries_.back().first < id) {
            entries_.emplace_back(id, score);
            return;
        }
        const auto it = lowerBound(id);
        if (it->first == id) entries_[static_cast<size_t>(it - entries_.begin())].second = score;
        else entries_.emplace(it, id, score);
    }

private:
    const_iterator lowerBound(unsigned id) const {
        return std::lower_bound(entries_.begin(), entries_.end(), id,
                                [](const Entry& e, unsigned key) { return e.first < key; });
    }

    std::vector<Entry> entries_;
};

}  // namespace tarnwick
