/*
 * Resolves an edge's prior, treating an absent map like an absent pair.
 */
#include "nodes/score_context.hpp"

#include "nodes/node.hpp"

namespace tarnwick {

double EdgePriors::probability(const Node& from, const Node& to) const {
    if (byNodes) {
        // The key is ordered, so the reverse edge needs its own entry.
        auto e = byNodes->find({from.nodeId, to.nodeId});
        if (e != byNodes->end()) return e->second;
    }
    if (byTypes) {
        auto t = byTypes->find({from.getDataInputNumber(), to.getDataInputNumber()});
        if (t != byTypes->end()) return t->second;
    }
    return (from.isDiscrete && !to.isDiscrete) ? 1.0 : 0.5;
}

}  // namespace tarnwick
