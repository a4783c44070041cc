#pragma once
// The kept scores of a network's nodes, by node id: (id, score) pairs in
// increasing id order in one array, 16 bytes a node where a tree map takes
// 48. Passes run in id order, as over a map, so sums come out the same.
//
// Scores are set in id order when a network is scored whole; setting the
// score of a node already held overwrites it in place, and a node added out
// of order is inserted at its place.
//
// The sum is the pass in id order (from 0, one score at a time). A search
// sums after every move, which changes one or two scores: the sums up to
// each entry are kept, and only those from the first entry changed since
// the last sum are worked out again, the same additions in the same order.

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
    void clear() {
        entries_.clear();
        summed_ = 0;
    }

    // The sum of the scores in id order.
    double sum() {
        partials_.resize(entries_.size());
        double total = summed_ > 0 ? partials_[summed_ - 1] : 0.0;
        for (size_t i = summed_; i < entries_.size(); ++i) {
            total += entries_[i].second;
            partials_[i] = total;
        }
        summed_ = entries_.size();
        return total;
    }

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
        const size_t at = static_cast<size_t>(it - entries_.begin());
        summed_ = std::min(summed_, at);
        if (it->first == id) entries_[at].second = score;
        else entries_.emplace(it, id, score);
    }

private:
    const_iterator lowerBound(unsigned id) const {
        return std::lower_bound(entries_.begin(), entries_.end(), id,
                                [](const Entry& e, unsigned key) { return e.first < key; });
    }

    std::vector<Entry> entries_;
    // partials_[i]: the sum of the first i + 1 scores, for i < summed_.
    std::vector<double> partials_;
    size_t summed_ = 0;
};

}  // namespace tarnwick
