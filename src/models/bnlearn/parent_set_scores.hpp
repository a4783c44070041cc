#pragma once
// A flat hash table of node scores keyed by the node id followed by the
// parent ids in increasing order: one array of entries, one array of the
// keys' ids end to end, and one array of slots (open addressing, at most
// half of them in use), each holding its record's index and the high half
// of the record's hash, so that a probe reads a record only when the hashes
// agree. Looking a key up allocates nothing; emptying the table keeps its
// arrays for the next use, unless -free-memory is given.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "frame/output.hpp"

namespace tarnwick {

class ParentSetScores {
public:
    struct Entry {
        double score;
        bool zeroVariance;   // a fit met a zero variance
    };
    using Key = std::span<const unsigned>;   // node id, parent ids in increasing order

    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }

    // The entry of `key`, or null.
    const Entry* find(Key key) const {
        if (slots_.empty()) return nullptr;
        const uint64_t hash = hashOf(key);
        for (size_t s = hash & mask(); slots_[s] != 0; s = (s + 1) & mask()) {
            if (!sameTag(slots_[s], hash)) continue;
            const Record& record = records_[indexOf(slots_[s])];
            if (record.hash == hash && matches(record, key)) return &record.entry;
        }
        return nullptr;
    }

    // Adds `key` with `entry`; a key held already keeps its entry.
    void insert(Key key, const Entry& entry) { insertHashed(key, hashOf(key), entry); }

    void clear() {
        if (freeMemory()) {
            ParentSetScores().swap(*this);
            return;
        }
        records_.clear();
        ids_.clear();
        std::fill(slots_.begin(), slots_.end(), Slot{0});
    }

    void swap(ParentSetScores& other) noexcept {
        records_.swap(other.records_);
        ids_.swap(other.ids_);
        slots_.swap(other.slots_);
    }

    // Adds every entry of `other` whose key is not held yet, and empties `other`.
    void merge(ParentSetScores& other) {
        for (const Record& record : other.records_) insertHashed(keyOf(other, record), record.hash, record.entry);
        other.clear();
    }

    // Calls f(key, entry) for every entry, in the order they were added.
    template <class F>
    void forEach(F f) const {
        for (const Record& record : records_) f(keyOf(*this, record), record.entry);
    }

private:
    struct Record {
        uint64_t hash;
        uint32_t start;    // of its key in ids_
        uint32_t length;
        Entry entry;
    };

    static uint64_t hashOf(Key key) {
        uint64_t h = 0x9e3779b97f4a7c15ull ^ key.size();
        for (unsigned id : key) {
            h ^= id;
            h *= 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        return h;
    }
    static Key keyOf(const ParentSetScores& table, const Record& record) {
        return Key(table.ids_.data() + record.start, record.length);
    }
    bool matches(const Record& record, Key key) const {
        return record.length == key.size() &&
               std::memcmp(ids_.data() + record.start, key.data(), key.size() * sizeof(unsigned)) == 0;
    }
    size_t mask() const { return slots_.size() - 1; }

    // A slot: the high half of the hash, then the record index + 1 (0: empty).
    using Slot = uint64_t;
    static Slot slotOf(uint64_t hash, size_t record) { return (hash & ~uint64_t{0xffffffff}) | (record + 1); }
    static bool sameTag(Slot slot, uint64_t hash) { return ((slot ^ hash) >> 32) == 0; }
    static size_t indexOf(Slot slot) { return static_cast<size_t>(slot & 0xffffffff) - 1; }

    void insertHashed(Key key, uint64_t hash, const Entry& entry) {
        // At most half the slots in use, so the probes stay short.
        if (2 * (records_.size() + 1) > slots_.size()) grow();
        size_t s = hash & mask();
        for (; slots_[s] != 0; s = (s + 1) & mask()) {
            if (!sameTag(slots_[s], hash)) continue;
            const Record& record = records_[indexOf(slots_[s])];
            if (record.hash == hash && matches(record, key)) return;
        }
        records_.push_back({hash, static_cast<uint32_t>(ids_.size()), static_cast<uint32_t>(key.size()), entry});
        ids_.insert(ids_.end(), key.begin(), key.end());
        slots_[s] = slotOf(hash, records_.size() - 1);
    }

    void grow() {
        slots_.assign(slots_.empty() ? 64 : 2 * slots_.size(), Slot{0});
        for (size_t r = 0; r < records_.size(); ++r) {
            size_t s = records_[r].hash & mask();
            while (slots_[s] != 0) s = (s + 1) & mask();
            slots_[s] = slotOf(records_[r].hash, r);
        }
    }

    std::vector<Record> records_;
    std::vector<unsigned> ids_;
    std::vector<Slot> slots_;
};

}  // namespace tarnwick
