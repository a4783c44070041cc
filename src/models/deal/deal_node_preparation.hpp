#pragma once
// The steps both kinds of deal node take before they are scored on their
// own: the fit of the node's data under its parents, its master prior from
// the deal network's joint prior, and its local priors.

#include "frame/fatal_error.hpp"
#include "models/deal/network_deal.hpp"
#include "nodes/score_context.hpp"

namespace tarnwick {

// Runs the steps on `node` (a DiscreteDealNode or a CtsDealNode) and returns
// the deal network of the context; a context of another kind of network
// stops the run.
template <class DealNode>
NetworkDeal& prepareDealNode(DealNode& node, const ScoreContext& context) {
    NetworkDeal* deal = context.dealNetwork;
    if (!deal) fatalError("Wrong kind of network detected, should be \"deal\"!");
    node.clearModel();
    node.fitParameters();
    node.setUpMasterPrior(*deal);
    node.setUpLocalPrior();
    return *deal;
}

}  // namespace tarnwick
