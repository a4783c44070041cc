#pragma once
// The regression that imputation reads when it measures how far a donor is
// from the individual being imputed on a continuous neighbour X.
//
// X's regression was fitted in another network (the imputation's training
// copy); the values are read in the network being imputed. The record holds
// the fitted parameters by configuration of X's discrete parents, those
// discrete parents as nodes of the imputed network (in the fitted node's
// parent order, so that they give the same configuration index), and the
// continuous parents whose terms are taken off X, each as a node of the
// imputed network with the id its coefficient is recorded under.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "nodes/regression_parameters.hpp"

namespace tarnwick {

class Node;

struct ImputationRegression {
    const std::map<unsigned, RegressionParameters*>* parameters = nullptr;
    // The record of configurations 1 .. configurations that have none in
    // `parameters` (a fit's configurations that no individual had), if any.
    const RegressionParameters* unoccupied = nullptr;
    uint64_t configurations = 0;
    std::vector<const Node*> discreteParents;
    std::vector<std::pair<const Node*, unsigned>> subtractedParents;
};

// Where imputationAdjustment reads: the individual being imputed (the impute
// position) or the candidate donor (the scan position).
enum class ImputationPosition { impute, scan };

}  // namespace tarnwick
