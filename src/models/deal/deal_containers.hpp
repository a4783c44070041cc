#pragma once
// Refilling the ordered maps of the deal models in place: a map that already
// holds exactly the keys first .. last keeps its entries (and storage), so a
// model rebuilt for the same configurations allocates nothing.

#include <map>
#include <memory>

namespace tarnwick {

// True when m's keys are exactly first .. last.
template <class T>
bool hasKeyRange(const std::map<unsigned, T>& m, unsigned first, unsigned last) {
    return m.size() == static_cast<size_t>(last - first) + 1 && m.begin()->first == first && m.rbegin()->first == last;
}

// Gives m exactly the keys first .. last, every value set to `value`.
template <class T>
void resetKeyRange(std::map<unsigned, T>& m, unsigned first, unsigned last, const T& value) {
    if (!hasKeyRange(m, first, last)) {
        m.clear();
        auto hint = m.end();
        for (unsigned k = first; k <= last; ++k) hint = std::next(m.emplace_hint(hint, k, value));
        return;
    }
    for (auto& [k, v] : m) v = value;
}

// Gives m exactly the keys first .. last, keeping the records already there
// and creating the missing ones. Returns whether anything changed.
template <class T>
bool resetRecordRange(std::map<unsigned, std::unique_ptr<T>>& m, unsigned first, unsigned last) {
    if (hasKeyRange(m, first, last)) return false;
    for (auto it = m.begin(); it != m.end();) {
        if (it->first < first || it->first > last) it = m.erase(it);
        else ++it;
    }
    for (unsigned k = first; k <= last; ++k) {
        auto& record = m[k];
        if (!record) record = std::make_unique<T>();
    }
    return true;
}

}  // namespace tarnwick
