#pragma once
// Recall and precision of a learnt network against a true one, and the way
// the reports print them.
//
// Recall is the share of the true network's edges that the learnt network
// holds; precision is the share of the learnt network's edges that the true
// network holds. In both directions an edge that the true network's
// equivalence class leaves undirected counts when it is held either way
// round. A network without edges gives a share of 1.

#include <string>

namespace tarnwick {

class Network;

// Adds the recall and the precision of `learnt` against `truth` to the two
// sums. `learntPrefix` turns a name of the true network into the name of the
// learnt network's variable (empty when both networks share the variables).
void addRecallAndPrecision(Network& truth, Network& learnt, const std::string& learntPrefix, double& recall,
                           double& precision);

// A fraction as a percentage: 4 significant digits, padded with blanks on
// the right to 6 characters ("100   ", "66.67 ", "0     ").
std::string formatPercentage(double fraction);

}  // namespace tarnwick
