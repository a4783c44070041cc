#pragma once
// The level names of a discrete variable with their codes, and the name of
// every code, kept in step as levels are added or recoded, so reading a name
// by its code never builds anything and may run on any thread.
//
// Variables with the same levels coded alike (SNPs, most of all) share one
// table; the holder copies it before changing a shared one.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

using LevelCodes = std::map<std::string, unsigned, std::less<>>;

class LevelTable {
public:
    LevelTable() = default;
    template <class Map>
    explicit LevelTable(const Map& codes) : codes_(codes.begin(), codes.end()) { rebuildNames(); }
    LevelTable(const LevelTable& other) : codes_(other.codes_) { rebuildNames(); }
    LevelTable& operator=(const LevelTable&) = delete;

    const LevelCodes& codes() const { return codes_; }
    size_t size() const { return codes_.size(); }
    // The code of a name, 0 when it has none.
    unsigned find(std::string_view name) const {
        auto it = codes_.find(name);
        return it == codes_.end() ? 0 : it->second;
    }
    // The name of a code, null when no name has it; of two names with one
    // code, the first in name order.
    const std::string* nameOf(unsigned code) const { return code < names_.size() ? names_[code] : nullptr; }

    // Gives a name a code, replacing any code it had; returns the name as
    // the table holds it (it stays in place while the table lives).
    const std::string& set(std::string_view name, unsigned code);

private:
    void rebuildNames();
    LevelCodes codes_;
    std::vector<const std::string*> names_;   // by code
};

}  // namespace tarnwick
