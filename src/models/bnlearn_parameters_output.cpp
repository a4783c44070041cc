// The bnlearn network's priors and posteriors files.

#include "network/network_bnlearn.hpp"

namespace tarnwick {

void NetworkBNLearn::outputPriors(const std::string&) {}
void NetworkBNLearn::outputPosteriors(const std::string&) {}

}  // namespace tarnwick
