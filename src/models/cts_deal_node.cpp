/*
 * Scores a continuous deal node as zero; the clearing, prior, posterior and statistics steps leave
 * its maps and their arguments as they were.
 */
#include "models/cts_deal_node.hpp"

namespace tarnwick {

double CtsDealNode::prepareAndCalculateScore(Network&) { return 0.0; }
double CtsDealNode::calculateScore(Network&) { return 0.0; }
void CtsDealNode::clearModel() {}
void CtsDealNode::addToContinuousJointPrior(ContinuousJointPrior&) {}
void CtsDealNode::setUpMasterPrior(NetworkDeal&) {}
void CtsDealNode::setUpLocalPrior() {}
void CtsDealNode::calculateLocalPosterior() {}
void CtsDealNode::calculateObservationStatistics() {}

}  // namespace tarnwick
