#include "stats/distributions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace tarnwick {
namespace {

constexpr double kRel = 1e-13;  // accuracy promised for every function
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectRelNear(double actual, double expected, double rel = kRel) {
    EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << "expected " << expected;
}

// ---------------------------------------------------------------- normalQuantile

TEST(NormalQuantile, NinetySevenAndAHalfPercentPointIs1_959964) {
    double z = 0.0;
    ASSERT_EQ(normalQuantile(0.975, 0.025, z), 0);
    EXPECT_NEAR(z, 1.959964, 5e-7);
}

TEST(NormalQuantile, MatchesTabulatedPercentagePointsInBothTails) {
    // Upper percentage points of the standard normal distribution (standard
    // tables, e.g. Abramowitz & Stegun 26.2; confirmed with mpmath at 40 digits).
    struct Case { double p, q, z; };
    const Case cases[] = {
        {0.5, 0.5, 0.0},
        {0.95, 0.05, 1.6448536269514722},
        {0.975, 0.025, 1.9599639845400542},
        {0.99, 0.01, 2.3263478740408411},
        {0.995, 0.005, 2.5758293035489008},
        {0.999, 0.001, 3.0902323061678135},
    };
    for (const Case& c : cases) {
        double upper = kNaN, lower = kNaN;
        ASSERT_EQ(normalQuantile(c.p, c.q, upper), 0) << c.p;
        ASSERT_EQ(normalQuantile(c.q, c.p, lower), 0) << c.q;
        EXPECT_NEAR(upper, c.z, kRel * c.z + 1e-16) << c.p;
        EXPECT_NEAR(lower, -c.z, kRel * c.z + 1e-16) << c.q;
    }
}

TEST(NormalQuantile, InvertsTheDistributionFunctionFarIntoTheTails) {
    // p = Phi(z) = erfc(-z / sqrt 2) / 2 and q = erfc(z / sqrt 2) / 2 from the C
    // library's erfc. z = 7 is the p = 1 - 1.28e-12 case: p itself rounds away
    // most of the tail, so the result must come from q.
    for (double z : {-37.0, -10.0, -7.0, -1.0, -0.25, 0.3, 1.5, 5.0, 7.0, 8.0}) {
        const double p = 0.5 * std::erfc(-z / std::numbers::sqrt2);
        const double q = 0.5 * std::erfc(z / std::numbers::sqrt2);
        double result = kNaN;
        ASSERT_EQ(normalQuantile(p, q, result), 0) << z;
        expectRelNear(result, z);
    }
    // The same upper tail given the other way round: q = 1e-12 exactly.
    // Reference 7.0344838253011319 from mpmath at 40 digits.
    double z = kNaN;
    ASSERT_EQ(normalQuantile(1.0 - 1e-12, 1e-12, z), 0);
    expectRelNear(z, 7.0344838253011319);
}

TEST(NormalQuantile, StatusCodesAreCheckedInOrderAndLeaveZUntouched) {
    const double eps = std::numeric_limits<double>::epsilon();
    struct Case { double p, q; int status; };
    const Case cases[] = {
        {0.0, 1.0, -2},        // p = 0 is outside (0, 1]
        {-0.25, 1.25, -2},
        {1.5, -0.5, -2},
        {kNaN, 0.5, -2},
        {0.0, 0.0, -2},        // p is checked before q
        {1.0, 0.0, -3},        // p = 1 is allowed, but then q = 0 is not
        {0.5, 1.5, -3},
        {0.5, kNaN, -3},
        {0.5, 0.6, 3},         // sum off by 0.1
        {0.3, 0.7 + 8 * eps, 3},
        {0.5, 0.5 + eps, 0},   // sum off by one rounding step: accepted
    };
    for (const Case& c : cases) {
        double z = 123.0;
        EXPECT_EQ(normalQuantile(c.p, c.q, z), c.status) << c.p << ' ' << c.q;
        if (c.status != 0) {
            EXPECT_EQ(z, 123.0) << c.p << ' ' << c.q;
        }
    }
}

TEST(NormalQuantile, EverySimulatorDrawGivesAnIncreasingSymmetricQuantile) {
    // The simulator passes p = g / 32767 and q = 1 - p for g = 0 .. 32767;
    // only the two end points are rejected.
    std::vector<double> z(32768, kNaN);
    for (int g = 0; g <= 32767; ++g) {
        const double p = g / 32767.0;
        const int status = normalQuantile(p, 1.0 - p, z[g]);
        ASSERT_EQ(status, g == 0 ? -2 : g == 32767 ? -3 : 0) << g;
    }
    for (int g = 2; g <= 32766; ++g) ASSERT_LT(z[g - 1], z[g]) << g;
    for (int g = 1; g <= 32766; ++g) ASSERT_NEAR(z[g], -z[32767 - g], 1e-11) << g;
}

// ---------------------------------------------------------------- logGamma

TEST(LogGamma, OneAndTwoGiveZero) {
    EXPECT_NEAR(logGamma(1.0), 0.0, 1e-15);
    EXPECT_NEAR(logGamma(2.0), 0.0, 1e-15);
}

TEST(LogGamma, MatchesClosedFormsOnEveryRange) {
    const double pi = std::numbers::pi;
    const double euler = std::numbers::egamma;
    // ln((n - 1)!) summed term by term.
    auto logFactorial = [](int n) {
        double s = 0.0;
        for (int k = 2; k <= n; ++k) s += std::log(static_cast<double>(k));
        return s;
    };
    struct Case { double a, expected; };
    const Case cases[] = {
        // Near 0: ln Gamma(a) = -ln a - gamma a + (pi^2 / 12) a^2 + O(a^3).
        {1e-8, -std::log(1e-8) - euler * 1e-8 + pi * pi / 12 * 1e-16},
        {0.5, 0.5 * std::log(pi)},                      // Gamma(1/2) = sqrt(pi)
        {1.5, std::log(std::sqrt(pi) / 2)},             // Gamma(3/2) = sqrt(pi) / 2
        {3.5, std::log(15 * std::sqrt(pi) / 8)},        // 2.5 * 1.5 * 0.5 * sqrt(pi)
        {10.0, std::log(362880.0)},                     // 9!
        {30.0, logFactorial(29)},
        {171.0, logFactorial(170)},
        // Large a, Stirling: (a - 1/2) ln a - a + ln(2 pi) / 2 + 1/(12 a) - 1/(360 a^3).
        {1e6, (1e6 - 0.5) * std::log(1e6) - 1e6 + 0.5 * std::log(2 * pi) + 1.0 / 12e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        expectRelNear(logGamma(c.a), c.expected);
    }
}

TEST(LogGamma, OutsideTheDomainIsNonFinite) {
    EXPECT_EQ(logGamma(0.0), kInf);
    EXPECT_TRUE(std::isnan(logGamma(-0.5)));
    EXPECT_TRUE(std::isnan(logGamma(kNaN)));
}

// ---------------------------------------------------------------- incompleteGammaRatio

TEST(IncompleteGammaRatio, ChiSquareOneDegreeOfFreedomAtItsFivePercentPoint) {
    double p = kNaN, q = kNaN;
    incompleteGammaRatio(0.5, 3.841459 / 2, p, q);
    EXPECT_NEAR(p, 0.95, 5e-7);
    EXPECT_NEAR(q, 0.05, 5e-7);
}

TEST(IncompleteGammaRatio, MatchesClosedFormsForSmallShapes) {
    // a = 1: P = 1 - e^-x.  a = 1/2: P = erf(sqrt x).
    // a = 3/2: Q = erfc(sqrt x) + 2 sqrt(x / pi) e^-x.
    for (double x : {1e-6, 0.01, 0.7, 1.0, 4.0, 10.0, 50.0}) {
        SCOPED_TRACE(x);
        double p = kNaN, q = kNaN;
        incompleteGammaRatio(1.0, x, p, q);
        expectRelNear(p, -std::expm1(-x));
        expectRelNear(q, std::exp(-x));

        const double r = std::sqrt(x);
        incompleteGammaRatio(0.5, x, p, q);
        expectRelNear(p, std::erf(r));
        expectRelNear(q, std::erfc(r));

        incompleteGammaRatio(1.5, x, p, q);
        expectRelNear(q, std::erfc(r) + 2 * std::sqrt(x / std::numbers::pi) * std::exp(-x));
    }
}

TEST(IncompleteGammaRatio, MatchesThePoissonSumForIntegerShapes) {
    // For integer n, Q(n, x) = P(Poisson(x) < n) = sum_{k < n} e^-x x^k / k!
    // and P(n, x) is the rest of the sum. Both sides are summed directly so each
    // keeps its relative precision.
    struct Case { int n; double x; };
    const Case cases[] = {{2, 0.5}, {3, 2.5}, {5, 5.0}, {10, 3.0}, {10, 25.0},
                          {20, 19.0}, {31, 40.0}, {100, 90.0}, {100, 110.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " x=" << c.x);
        double below = 0.0, above = 0.0, term = std::exp(-c.x);
        for (int k = 0; k < c.n; ++k, term *= c.x / k) below += term;
        for (int k = c.n; term > 1e-20 * above || k < c.x; ++k, term *= c.x / k) above += term;
        double p = kNaN, q = kNaN;
        incompleteGammaRatio(c.n, c.x, p, q);
        expectRelNear(q, below);
        expectRelNear(p, above);
    }
}

TEST(IncompleteGammaRatio, EndPointsAndOutOfDomainArguments) {
    struct Case { double a, x, p, q; };
    const Case cases[] = {
        {0.5, 0.0, 0.0, 1.0},   // P(a, 0) = 0
        {7.0, 0.0, 0.0, 1.0},
        {2.5, kInf, 1.0, 0.0},
        {0.0, 3.0, 1.0, 0.0},   // shape 0: all mass at 0
        {0.0, 0.0, kNaN, kNaN},
        {-1.0, 2.0, kNaN, kNaN},
        {1.0, -2.0, kNaN, kNaN},
        {kNaN, 1.0, kNaN, kNaN},
        {1.0, kNaN, kNaN, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.a << " x=" << c.x);
        double p = 5.0, q = 5.0;
        incompleteGammaRatio(c.a, c.x, p, q);
        if (std::isnan(c.p)) {
            EXPECT_TRUE(std::isnan(p));
            EXPECT_TRUE(std::isnan(q));
        } else {
            EXPECT_EQ(p, c.p);
            EXPECT_EQ(q, c.q);
        }
    }
}

}  // namespace
}  // namespace tarnwick
