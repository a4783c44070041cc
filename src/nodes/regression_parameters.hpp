#pragma once
// One fitted (or loaded) linear regression of a continuous node for one
// configuration of its discrete parents.

#include <map>

namespace tarnwick {

struct RegressionParameters {
    double intercept = 0;
    std::map<unsigned, double> coefficients;   // by parent node id
    double variance = 0;
    double standardDeviation = 0;
    double mean = 0;
};

}  // namespace tarnwick
