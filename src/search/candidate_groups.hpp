#pragma once
// Walking a candidate table group by group, for the strategies: the moves
// whose keys lie within the tie tolerance of the largest one form a group,
// and a random draw picks among a group's members.

#include <cmath>
#include <set>

#include "frame/random.hpp"
#include "network/network.hpp"
#include "search/candidate_moves.hpp"

namespace tarnwick {

constexpr double kTieTolerance = 1e-8;

// Walks the table from its largest finite key: forms the group of moves
// within the tie tolerance of it and hands them (in from, to order) to
// `tryGroup`, which returns true when it made one of them. Continues with
// the next group while `accept(key)` holds and the group was not taken.
template <class Accept, class TryGroup>
bool walkGroups(const CandidateMoves& table, Accept accept, TryGroup tryGroup) {
    auto it = table.begin();
    while (it != table.end()) {
        while (it != table.end() && !std::isfinite(it->first)) ++it;
        if (it == table.end()) return false;
        const double b = it->first;
        if (!accept(b)) return false;
        std::set<NodePair> group;
        while (it != table.end() && std::fabs(it->first - b) < kTieTolerance) {
            const CandidateMoves::Entry& e = table.entry(it->second);
            group.insert({e.from, e.to});
            ++it;
        }
        if (tryGroup(b, group)) return true;
    }
    return false;
}

// Draws one member of a group: the only one, or the one at rand() mod size.
inline NodePair drawMember(const std::set<NodePair>& group) {
    if (group.size() == 1) return *group.begin();
    auto it = group.begin();
    std::advance(it, static_cast<size_t>(nextRandom()) % group.size());
    return *it;
}

}  // namespace tarnwick
