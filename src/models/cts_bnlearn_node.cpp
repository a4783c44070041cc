/*
 * Gives a continuous bnlearn node a constant score of zero, and simulation, parameter and copy
 * steps that change nothing.
 */
#include "models/cts_bnlearn_node.hpp"

namespace tarnwick {

double CtsBNLearnNode::prepareAndCalculateScore(Network&) { return 0.0; }
double CtsBNLearnNode::calculateScore(Network&) { return 0.0; }
void CtsBNLearnNode::simulateValue(bool) {}
void CtsBNLearnNode::setDefaultParameters() {}
// The pointer is taken by value, so the parameters handed over are destroyed with it.
void CtsBNLearnNode::setParameters(unsigned, std::unique_ptr<RegressionParameters>) {}
void CtsBNLearnNode::copyFittedModelTo(const std::string&, Node&, Network&, Network&, bool) {}
void CtsBNLearnNode::copyParametersFrom(const std::map<unsigned, RegressionParameters*>&, const std::string&, Network&,
                                        Network&, bool) {}

}  // namespace tarnwick
