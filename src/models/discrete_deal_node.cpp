/*
 * Both scores are 0.0 for any network, and clearing, prior and posterior calls return without
 * touching the node's maps.
 */
#include "models/discrete_deal_node.hpp"

namespace tarnwick {

double DiscreteDealNode::prepareAndCalculateScore(Network&) { return 0.0; }
double DiscreteDealNode::calculateScore(Network&) { return 0.0; }
void DiscreteDealNode::clearModel() {}
void DiscreteDealNode::setUpMasterPrior(NetworkDeal&) {}
void DiscreteDealNode::setUpLocalPrior() {}
void DiscreteDealNode::calculateLocalPosterior() {}

}  // namespace tarnwick
