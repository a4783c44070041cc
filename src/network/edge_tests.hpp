#pragma once
// Likelihood-ratio tests of a network's edges: how much the fit worsens when
// an edge is removed, as a chi-square statistic with the number of
// parameters the edge adds as degrees of freedom, and the edge's
// significance (the chi-square distribution function at the statistic).

#include <string>

namespace tarnwick {

class Network;

// Fills every node's edgeTests, one entry per parent. The network keeps its
// edges and score type.
void calculateEdgeTests(Network& network);

// The significance of the edge from -> to, from the last calculateEdgeTests.
double edgeSignificance(Network& network, const std::string& fromName, const std::string& toName);

}  // namespace tarnwick
