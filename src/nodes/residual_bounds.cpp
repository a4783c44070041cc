#include "nodes/residual_bounds.hpp"

#include <limits>

namespace tarnwick {

double lowerResidualSumOf(const double*, const double*, size_t, double, double) {
    return std::numeric_limits<double>::quiet_NaN();
}

double sumsError(double n, unsigned extraRoundings, double unitRoundoff) {
    const double m = n + extraRoundings;
    const double mu = m * unitRoundoff * (1 + 4 * unitRoundoff);
    if (!(mu < 0.5)) return std::numeric_limits<double>::infinity();
    return mu / (1 - mu) * (1 + 4 * 0x1p-53);
}

}  // namespace tarnwick
