/*
 * Keeps an index from code to name, holding pointers into the map's keys, which stay put as the
 * map grows.
 */
#include "data/level_table.hpp"

namespace tarnwick {

const std::string& LevelTable::set(std::string_view name, unsigned code) {
    auto [it, added] = codes_.try_emplace(std::string(name), code);
    if (!added) {
        if (it->second != code) {
            it->second = code;
            rebuildNames();
        }
        return it->first;
    }
    if (code >= names_.size()) names_.resize(code + 1, nullptr);
    const std::string*& slot = names_[code];
    // The smaller name wins whatever the order of adding: "b" then "a" at code 3 leaves "a".
    if (!slot || it->first < *slot) slot = &it->first;
    return it->first;
}

void LevelTable::rebuildNames() {
    names_.clear();
    for (const auto& [levelName, code] : codes_) {
        if (code >= names_.size()) names_.resize(code + 1, nullptr);
        if (!names_[code]) names_[code] = &levelName;
    }
}

}  // namespace tarnwick
