#pragma once
// An ordered map that allocates nothing until its first entry: one pointer
// while empty, for maps that most owners never fill (a network of 500,000
// nodes keeps labels and test results for a handful of them).
//
// Reading an empty map reads one shared empty map, so iterators from
// begin(), end() and find() compare as usual. The interface is the part of
// std::map its owners use; get() gives the whole map for anything else.

#include <map>
#include <memory>

namespace tarnwick {

template <class Key, class Value>
class OnDemandMap {
public:
    using Map = std::map<Key, Value>;
    using const_iterator = typename Map::const_iterator;

    OnDemandMap() = default;
    OnDemandMap(const OnDemandMap& other) : map_(other.empty() ? nullptr : std::make_unique<Map>(*other.map_)) {}
    OnDemandMap& operator=(const OnDemandMap& other) {
        if (this != &other) map_ = other.empty() ? nullptr : std::make_unique<Map>(*other.map_);
        return *this;
    }
    OnDemandMap(OnDemandMap&&) noexcept = default;
    OnDemandMap& operator=(OnDemandMap&&) noexcept = default;

    const Map& get() const { return map_ ? *map_ : emptyMap(); }
    size_t size() const { return map_ ? map_->size() : 0; }
    bool empty() const { return !map_ || map_->empty(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_iterator find(const Key& key) const { return get().find(key); }
    size_t count(const Key& key) const { return get().count(key); }
    // Throws std::out_of_range for a missing key, as std::map::at does.
    const Value& at(const Key& key) const { return get().at(key); }

    Value& operator[](const Key& key) { return own()[key]; }
    // Empties the map in place; release() also frees its storage.
    void clear() {
        if (map_) map_->clear();
    }
    void release() { map_.reset(); }

private:
    static const Map& emptyMap() {
        static const Map empty;
        return empty;
    }
    Map& own() {
        if (!map_) map_ = std::make_unique<Map>();
        return *map_;
    }
    std::unique_ptr<Map> map_;
};

}  // namespace tarnwick
