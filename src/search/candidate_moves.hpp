#pragma once
// The table of candidate moves of a search: moves (from, to) keyed by a
// score, walked from the largest key down. Besides the order by key, every
// entry is reachable from its two node ids, so the entries that a move makes
// stale are found without scanning the whole table.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace tarnwick {

class CandidateMoves {
public:
    struct Entry {
        double key;
        unsigned from;
        unsigned to;
    };
    using Order = std::multimap<double, uint32_t>;

    void clear();
    void insert(double key, unsigned from, unsigned to);
    bool empty() const { return byKey_.empty(); }
    size_t size() const { return byKey_.size(); }

    // Erases every entry whose `to` is the node.
    void eraseTo(unsigned to);
    // Erases every entry whose `from` is the node and whose `to` passes the test.
    template <class Test>
    void eraseFromIf(unsigned from, Test test) {
        if (from >= byFrom_.size()) return;
        std::vector<uint32_t>& list = byFrom_[from];
        size_t kept = 0;
        for (uint32_t id : list) {
            Slot& s = slots_[id];
            if (!s.alive) continue;
            if (test(s.entry.to)) erase(id);
            else list[kept++] = id;
        }
        list.resize(kept);
    }

    // The entries from the largest key down.
    Order::const_reverse_iterator begin() const { return byKey_.crbegin(); }
    Order::const_reverse_iterator end() const { return byKey_.crend(); }
    const Entry& entry(uint32_t id) const { return slots_[id].entry; }

private:
    struct Slot {
        Entry entry;
        Order::iterator position;
        bool alive;
    };
    void erase(uint32_t id);
    std::vector<uint32_t>& listFor(std::vector<std::vector<uint32_t>>& index, unsigned node);

    std::vector<Slot> slots_;
    Order byKey_;
    std::vector<std::vector<uint32_t>> byFrom_, byTo_;
};

}  // namespace tarnwick
