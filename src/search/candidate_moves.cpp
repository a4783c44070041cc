/*
 * Keeps three views of the entries in step: slots, the key order and the per-node id lists. An id
 * is its slot's index, so erased slots stay in place, marked dead, until clear().
 */
#include "search/candidate_moves.hpp"

namespace tarnwick {

void CandidateMoves::clear() {
    slots_.clear();
    byKey_.clear();
    for (auto& l : byFrom_) l.clear();
    for (auto& l : byTo_) l.clear();
}

std::vector<uint32_t>& CandidateMoves::listFor(std::vector<std::vector<uint32_t>>& index, unsigned node) {
    if (node >= index.size()) index.resize(node + 1);
    return index[node];
}

void CandidateMoves::insert(double key, unsigned from, unsigned to) {
    const uint32_t id = static_cast<uint32_t>(slots_.size());
    Order::iterator position = byKey_.emplace(key, id);
    slots_.push_back(Slot{Entry{key, from, to}, position, true});
    listFor(byFrom_, from).push_back(id);
    listFor(byTo_, to).push_back(id);
}

void CandidateMoves::erase(uint32_t id) {
    Slot& s = slots_[id];
    // An id erased through one node's list can remain in the other's; its position is then no
    // longer valid.
    if (!s.alive) return;
    byKey_.erase(s.position);
    s.alive = false;
}

void CandidateMoves::eraseTo(unsigned to) {
    if (to >= byTo_.size()) return;
    for (uint32_t id : byTo_[to]) erase(id);
    byTo_[to].clear();
}

}  // namespace tarnwick
