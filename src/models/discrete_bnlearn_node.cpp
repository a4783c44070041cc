/*
 * Defines the bnlearn discrete node's operations with constant results: both scores and the
 * conditional probability are 0.0 whatever the arguments, and the remaining calls return at once,
 * leaving the node and the maps, nodes and networks passed to them unchanged.
 */
#include "models/discrete_bnlearn_node.hpp"

namespace tarnwick {

double DiscreteBNLearnNode::prepareAndCalculateScore(Network&) { return 0.0; }
double DiscreteBNLearnNode::calculateScore(Network&) { return 0.0; }
void DiscreteBNLearnNode::clearModel() {}
void DiscreteBNLearnNode::countConfigurations() {}
double DiscreteBNLearnNode::conditionalProbability(unsigned, unsigned) const { return 0.0; }
void DiscreteBNLearnNode::simulateValue(bool) {}
void DiscreteBNLearnNode::setDefaultParameters() {}
void DiscreteBNLearnNode::copyFittedModelTo(const std::string&, Node&, Network&, Network&, bool) {}
void DiscreteBNLearnNode::setCounts(const std::map<unsigned, unsigned>&, const std::map<unsigned, unsigned>&) {}
void DiscreteBNLearnNode::copyLevelsFrom(Node&) {}
void DiscreteBNLearnNode::setCumulativeProbabilities(unsigned, const std::map<unsigned, double>&) {}

}  // namespace tarnwick
