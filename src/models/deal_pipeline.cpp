// The deal network's priors and posteriors.

#include "network/network_deal.hpp"

namespace tarnwick {

void NetworkDeal::calculatePosteriors() {}
void NetworkDeal::buildParameterLabels() {}
void NetworkDeal::outputPriors(const std::string&) {}
void NetworkDeal::outputPosteriors(const std::string&) {}

}  // namespace tarnwick
