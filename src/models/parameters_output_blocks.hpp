#pragma once
// Pieces shared by the priors and posteriors files of both network kinds.

#include <string>

namespace tarnwick {

class Node;
class CtsNode;

// "DISCRETE NODE: " or "DISCRETE SNP NODE: " (and the continuous forms).
const char* discreteNodeHeading(const Node& node);
const char* ctsNodeHeading(const Node& node);

// The display names of the node's discrete parents in parent order, ":"
// following a name only when the next parent is discrete too.
std::string discreteParentList(const Node& node);

// Whether a continuous node's labels show discrete parents: it has
// configuration labels and the first is not empty.
bool showsDiscreteParents(const Node& node);

// The block of a continuous node's fitted regressions: heading, discrete
// parents, and for every configuration its intercept, coefficients, mean and
// variance, then an empty line. Needs the node's labels.
void appendRegressionBlock(std::string& out, const CtsNode& node);

}  // namespace tarnwick
