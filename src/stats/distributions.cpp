#include "stats/distributions.hpp"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/erf.hpp>
#include <boost/math/special_functions/gamma.hpp>

#include <cmath>
#include <limits>
#include <numbers>

namespace tarnwick {

namespace {

// Arguments are checked before every call, so Boost's error handlers should
// never fire; should one do so anyway, it returns its best value instead of
// throwing, and the corner shows up as a non-finite result.
using QuietPolicy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::ignore_error>,
    boost::math::policies::pole_error<boost::math::policies::ignore_error>,
    boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
    boost::math::policies::rounding_error<boost::math::policies::ignore_error>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Probabilities must lie in (0, 1]; written so that NaN fails too.
bool isProbability(double v) { return v > 0.0 && v <= 1.0; }

}  // namespace

int normalQuantile(double p, double q, double& z) {
    if (!isProbability(p)) return -2;
    if (!isProbability(q)) return -3;
    if (std::fabs(p + q - 0.5 - 0.5) > 3.0 * std::numeric_limits<double>::epsilon()) return 3;

    // Phi(z) = erfc(-z / sqrt 2) / 2. Working from the smaller tail keeps the
    // full relative precision of that probability, which 1 - p would lose.
    if (p <= q) {
        z = -std::numbers::sqrt2 * boost::math::erfc_inv(2.0 * p, QuietPolicy());
    } else {
        z = std::numbers::sqrt2 * boost::math::erfc_inv(2.0 * q, QuietPolicy());
    }
    return 0;
}

double logGamma(double a) {
    if (a > 0.0) {
        if (a == kInf) return kInf;
        return boost::math::lgamma(a, QuietPolicy());
    }
    if (a == 0.0) return kInf;  // pole of Gamma at 0
    return kNaN;                // negative or NaN: outside the domain
}

void incompleteGammaRatio(double a, double x, double& p, double& q) {
    // Rejects NaN too, since every comparison with NaN is false.
    if (!(a >= 0.0 && x >= 0.0) || (a == 0.0 && x == 0.0) || a == kInf) {
        p = kNaN;
        q = kNaN;
        return;
    }
    if (x == 0.0) {  // a > 0
        p = 0.0;
        q = 1.0;
        return;
    }
    if (a == 0.0 || x == kInf) {  // all the mass lies below x
        p = 1.0;
        q = 0.0;
        return;
    }
    // Both ratios directly, so the smaller keeps its relative precision.
    p = boost::math::gamma_p(a, x, QuietPolicy());
    q = boost::math::gamma_q(a, x, QuietPolicy());
}

}  // namespace tarnwick
