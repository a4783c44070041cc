// The lower bound of a configuration's residual sum of squares from
// approximate sums: never above the sum the residual pass computes, under any
// coefficients, and close to it when the sums are good and the fit well
// conditioned; shapes whose answer is known by hand.

#include "nodes/residual_bounds.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace tarnwick {
namespace {

using Quad = __float128;   // exact products of doubles, sums to 113 bits

// One configuration: n individuals, k covariates, columns z_0 = 1, z_1 .. z_k,
// z_{k+1} = y, each of n values.
struct Configuration {
    size_t n = 0, k = 0;
    std::vector<std::vector<double>> z;
    size_t d() const { return k + 2; }
};

// The residual sum of squares as the residual pass computes it: r = y - b_0,
// then r -= b_j x_j for each covariate in turn, squares summed in individual
// order from +0.0.
double residualPass(const Configuration& c, const std::vector<double>& b) {
    double rss = 0;
    for (size_t i = 0; i < c.n; ++i) {
        double r = c.z[c.k + 1][i] - b[0];
        for (size_t j = 1; j <= c.k; ++j) r -= b[j] * c.z[j][i];
        rss += r * r;
    }
    return rss;
}

// The least squares coefficients, from sums of exact products in 113 bits.
std::vector<double> leastSquares(const Configuration& c) {
    const size_t m = c.k + 1;
    std::vector<std::vector<Quad>> a(m, std::vector<Quad>(m + 1, 0));
    for (size_t i = 0; i < c.n; ++i)
        for (size_t j = 0; j < m; ++j) {
            for (size_t l = 0; l < m; ++l) a[j][l] += Quad(c.z[j][i]) * c.z[l][i];
            a[j][m] += Quad(c.z[j][i]) * c.z[m][i];
        }
    for (size_t p = 0; p < m; ++p)
        for (size_t r = 0; r < m; ++r) {
            if (r == p) continue;
            const Quad f = a[r][p] / a[p][p];
            for (size_t l = p; l <= m; ++l) a[r][l] -= f * a[p][l];
        }
    std::vector<double> b(m);
    for (size_t j = 0; j < m; ++j) b[j] = static_cast<double>(a[j][m] / a[j][j]);
    return b;
}

// How the caller's sums were taken.
// Exact: small integers, whose sums are exact; Rounded: sums of exact
// products in 113 bits, rounded once to doubles.
enum class Sums { Exact, Rounded, Double, Float, Subtraction };

struct Gram {
    std::vector<double> g, reach;
    double epsilon = 0;
};

// Sums over `order` (positions into c) of z_j z_l, in doubles or floats.
std::vector<double> sumsOver(const Configuration& c, const std::vector<size_t>& order, bool inFloat) {
    const size_t d = c.d();
    std::vector<double> g(d * d);
    for (size_t j = 0; j < d; ++j)
        for (size_t l = j; l < d; ++l) {
            double s = 0;
            float f = 0;
            for (size_t i : order) {
                if (inFloat)
                    f += static_cast<float>(c.z[j][i]) * static_cast<float>(c.z[l][i]);
                else
                    s += c.z[j][i] * c.z[l][i];
            }
            g[j * d + l] = g[l * d + j] = inFloat ? f : s;
        }
    return g;
}

// The gram matrix, reaches and epsilon a caller would give for sums of kind
// `kind`, in a random order. Subtraction: the configuration is the first n
// individuals of `total`, whose other individuals form `others` more
// configurations; its sums are the total's minus theirs.
Gram gramOf(const Configuration& c, Sums kind, std::mt19937_64& random, const Configuration* total = nullptr,
            size_t others = 0) {
    const size_t d = c.d();
    Gram out;
    std::vector<size_t> order(c.n);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    if (kind == Sums::Subtraction) {
        const size_t all = total->n;
        std::vector<size_t> every(all);
        std::iota(every.begin(), every.end(), 0);
        std::shuffle(every.begin(), every.end(), random);
        out.g = sumsOver(*total, every, false);
        const double totalError = sumsError(static_cast<double>(all), 0);
        for (size_t j = 0; j < d; ++j) out.reach.push_back(reachOf(out.g[j * d + j], totalError));
        // The other configurations: consecutive blocks after the first n.
        const size_t block = (all - c.n + others - 1) / others;
        for (size_t from = c.n; from < all; from += block) {
            std::vector<size_t> part;
            for (size_t i = from; i < std::min(all, from + block); ++i) part.push_back(i);
            std::shuffle(part.begin(), part.end(), random);
            const std::vector<double> s = sumsOver(*total, part, false);
            for (size_t e = 0; e < d * d; ++e) out.g[e] -= s[e];
        }
        out.g[0] = static_cast<double>(c.n);
        out.epsilon = 2 * sumsError(static_cast<double>(all), static_cast<unsigned>(others));
        return out;
    }
    if (kind == Sums::Rounded) {
        out.g.assign(d * d, 0);
        for (size_t j = 0; j < d; ++j)
            for (size_t l = 0; l < d; ++l) {
                Quad s = 0;
                for (size_t i = 0; i < c.n; ++i) s += Quad(c.z[j][i]) * c.z[l][i];
                out.g[j * d + l] = static_cast<double>(s);
            }
        out.epsilon = 0x1p-52;
        for (size_t j = 0; j < d; ++j) out.reach.push_back(reachOf(out.g[j * d + j], out.epsilon));
        return out;
    }
    out.g = sumsOver(c, order, kind == Sums::Float);
    out.epsilon = kind == Sums::Exact    ? 0
                  : kind == Sums::Double ? sumsError(static_cast<double>(c.n), 0)
                                         : sumsError(static_cast<double>(c.n), 2, 0x1p-24);
    for (size_t j = 0; j < d; ++j) out.reach.push_back(reachOf(out.g[j * d + j], out.epsilon));
    if (kind == Sums::Float) {
        // Values and products below the smallest normal float.
        const double least = *std::min_element(out.reach.begin(), out.reach.end());
        const double m = static_cast<double>(c.n);
        out.epsilon += 0x1p-149 * (std::sqrt(m / least) + m / least);
        out.reach.clear();
        for (size_t j = 0; j < d; ++j) out.reach.push_back(reachOf(out.g[j * d + j], out.epsilon));
    }
    return out;
}

double boundOf(const Configuration& c, const Gram& g) {
    return lowerResidualSumOf(g.g.data(), g.reach.data(), c.k, static_cast<double>(c.n), g.epsilon);
}

// Random configurations of several shapes.
// IntegerNearPerfect: integers up to about 2^20 and residuals of +-1, whose
// sums are still exact, so that the residual pass's roundings are of the size
// of the residuals themselves.
enum class Shape { Centered, FarMeans, NearlyCollinear, NearPerfect, Integer, IntegerNearPerfect, Scaled };

Configuration randomConfiguration(Shape shape, size_t n, size_t k, std::mt19937_64& random) {
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> small(-40, 40);
    Configuration c;
    c.n = n;
    c.k = k;
    c.z.assign(k + 2, std::vector<double>(n, 1.0));
    std::vector<double> truth(k + 1);
    const bool integer = shape == Shape::Integer || shape == Shape::IntegerNearPerfect;
    for (double& t : truth) t = integer ? small(random) : normal(random);
    if (shape == Shape::IntegerNearPerfect)
        for (double& t : truth) t *= 4096 + 7;
    const double noise = shape == Shape::NearPerfect ? 1e-9 : 1.0;
    std::vector<double> scales(k + 2, 1.0);
    if (shape == Shape::Scaled)
        for (double& s : scales) s = std::pow(10.0, std::uniform_real_distribution<double>(-40, 40)(random));
    for (size_t i = 0; i < n; ++i) {
        double y = truth[0];
        for (size_t j = 1; j <= k; ++j) {
            double x = 0;
            switch (shape) {
            case Shape::FarMeans: x = 1e4 * j + normal(random); break;
            case Shape::NearlyCollinear: x = j == 1 ? normal(random) : c.z[1][i] + 1e-5 * normal(random); break;
            case Shape::Integer:
            case Shape::IntegerNearPerfect: x = small(random); break;
            default: x = normal(random); break;
            }
            c.z[j][i] = x;
            y += truth[j] * x;
        }
        if (shape == Shape::IntegerNearPerfect)
            y += random() % 3 - 1.0;
        else
            y = integer ? y + small(random) : y + noise * normal(random);
        if (shape == Shape::FarMeans) y += 1e3;
        c.z[k + 1][i] = y;
    }
    if (shape == Shape::Scaled)
        for (size_t j = 1; j < k + 2; ++j)
            for (double& v : c.z[j]) v *= scales[j];
    return c;
}

// Coefficients the residual pass might be given: the least squares ones,
// nudged ones, and ones far off.
std::vector<std::vector<double>> betasFor(const Configuration& c, std::mt19937_64& random) {
    std::normal_distribution<double> normal;
    const std::vector<double> best = leastSquares(c);
    std::vector<std::vector<double>> all{best};
    for (double size : {1e-14, 1e-10, 1e-6}) {
        std::vector<double> b = best;
        for (double& v : b) v += v * size * normal(random);
        all.push_back(b);
    }
    // Far off: each coefficient of the scale of y over its covariate's.
    std::vector<double> far(c.k + 1);
    auto rms = [&](size_t j) {
        double s = 0;
        for (double v : c.z[j]) s += v * v;
        return std::sqrt(s / static_cast<double>(c.n));
    };
    for (size_t j = 0; j <= c.k; ++j) far[j] = normal(random) * rms(c.k + 1) / rms(j);
    all.push_back(far);
    return all;
}

// Every configuration, every kind of sums, every set of coefficients: the
// bound, when there is one, is at most the pass's residual sum. With double
// sums of centered, well-conditioned data it is also within 1e-9 of the
// least squares residual sum.
TEST(ResidualBounds, NeverAboveThePassAndCloseWhenConditioned) {
    std::mt19937_64 random(17);
    const std::vector<size_t> sizes{2, 3, 4, 5, 7, 12, 40, 300, 3000};
    const std::vector<size_t> integerSizes{2, 3, 4, 5, 7, 12, 40};   // sums of squares within 2^53
    size_t bounded = 0, tried = 0;
    for (Shape shape : {Shape::Centered, Shape::FarMeans, Shape::NearlyCollinear, Shape::NearPerfect, Shape::Integer,
                        Shape::IntegerNearPerfect, Shape::Scaled})
        for (size_t k = 0; k <= 3; ++k)
            for (size_t n : shape == Shape::IntegerNearPerfect ? integerSizes : sizes) {
                if (n < k + 2) continue;
                for (int repeat = 0; repeat < (n >= 3000 ? 2 : 6); ++repeat) {
                    const Configuration c = randomConfiguration(shape, n, k, random);
                    const std::vector<std::vector<double>> betas = betasFor(c, random);
                    std::vector<Sums> kinds{Sums::Rounded, Sums::Double, Sums::Float};
                    if (shape == Shape::Integer || shape == Shape::IntegerNearPerfect) kinds.push_back(Sums::Exact);
                    for (Sums kind : kinds) {
                        const Gram g = gramOf(c, kind, random);
                        const double lower = boundOf(c, g);
                        ++tried;
                        if (std::isnan(lower)) continue;
                        ++bounded;
                        for (const std::vector<double>& b : betas) {
                            const double rss = residualPass(c, b);
                            ASSERT_LE(lower, rss) << "shape " << static_cast<int>(shape) << " sums "
                                                  << static_cast<int>(kind) << " n " << n << " k " << k;
                        }
                        if (shape == Shape::Centered && kind != Sums::Float && n > k + 5) {
                            EXPECT_GE(lower, residualPass(c, betas[0]) * (1 - 1e-9)) << "n " << n << " k " << k;
                        }
                    }
                }
            }
    // Nearly every configuration but the collinear ones in floats has a bound.
    EXPECT_GT(bounded, tried * 3 / 4);
}

// Many individuals with sums nearly exact: the rounding of the pass's own
// sum of squares (n additions) is what the bound must leave room for.
TEST(ResidualBounds, TheSumOfSquaresRoundsToo) {
    std::mt19937_64 random(23);
    for (size_t k : {0, 1})
        for (int repeat = 0; repeat < 6; ++repeat) {
            Configuration c = randomConfiguration(Shape::Centered, 100000, k, random);
            const Gram g = gramOf(c, Sums::Rounded, random);
            const double lower = boundOf(c, g);
            ASSERT_FALSE(std::isnan(lower));
            const double rss = residualPass(c, leastSquares(c));
            ASSERT_LE(lower, rss) << "k " << k;
            EXPECT_GE(lower, rss * (1 - 1e-9));
        }
}

// A configuration whose sums are the total's minus the other configurations'.
TEST(ResidualBounds, SumsByTheTotalMinusTheOthers) {
    std::mt19937_64 random(5);
    for (size_t k = 0; k <= 3; ++k)
        for (Shape shape : {Shape::Centered, Shape::FarMeans, Shape::NearPerfect})
            for (size_t others : {1, 2, 8}) {
                const Configuration total = randomConfiguration(shape, 2000, k, random);
                Configuration c = total;
                c.n = 1200;
                for (auto& column : c.z) column.resize(c.n);
                const Gram g = gramOf(c, Sums::Subtraction, random, &total, others);
                const double lower = boundOf(c, g);
                if (std::isnan(lower)) continue;
                for (const std::vector<double>& b : betasFor(c, random)) ASSERT_LE(lower, residualPass(c, b));
                if (shape == Shape::Centered) {
                    EXPECT_GE(lower, residualPass(c, leastSquares(c)) * (1 - 1e-9));
                }
            }
}

// Sums off by as much as epsilon allows, each entry pushed the way that
// raises the residual form of the least squares coefficients: the bound must
// still hold, which needs every part of the allowance for the errors.
TEST(ResidualBounds, SumsOffByTheWholeAllowance) {
    std::mt19937_64 random(11);
    for (size_t k = 0; k <= 3; ++k)
        for (size_t n : {6, 50, 1000})
            for (int repeat = 0; repeat < 20; ++repeat) {
                const Configuration c = randomConfiguration(Shape::Integer, n, k, random);
                const size_t d = c.d();
                Gram g = gramOf(c, Sums::Exact, random);
                const std::vector<double> b = leastSquares(c);
                std::vector<double> v(d);
                for (size_t j = 0; j <= k; ++j) v[j] = -b[j];
                v[d - 1] = 1;
                // The weights |v_j| sqrt(R_j) as nearly equal as the reaches
                // allow: reaches raised so that each term is the largest.
                double largest = 0;
                for (size_t j = 0; j < d; ++j) largest = std::max(largest, std::fabs(v[j]) * std::sqrt(g.reach[j]));
                for (size_t j = 0; j < d; ++j)
                    if (v[j] != 0) g.reach[j] = std::max(g.reach[j], std::pow(largest / std::fabs(v[j]), 2));
                g.epsilon = 1e-9;
                for (size_t j = 0; j < d; ++j)
                    for (size_t l = 0; l < d; ++l) {
                        if (j == 0 && l == 0) continue;
                        const double push = g.epsilon * std::sqrt(g.reach[j] * g.reach[l]) * 0.9999;
                        g.g[j * d + l] += (v[j] * v[l] >= 0 ? push : -push);
                    }
                const double lower = boundOf(c, g);
                if (std::isnan(lower)) continue;
                ASSERT_LE(lower, residualPass(c, b)) << "n " << n << " k " << k;
            }
}

// Shapes whose answer is known by hand: the least squares residual sum in
// closed form, or no bound at all.
struct ShapeCase {
    const char* what;
    size_t k;
    std::vector<std::vector<double>> columns;   // x_1 .. x_k, then y
    double residualSum;                          // NaN: no bound expected
    double slack = 1e-9;                         // how far below it the bound may be
};

TEST(ResidualBounds, ShapesKnownByHand) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    const std::vector<ShapeCase> cases{
        {"y about its mean", 0, {{1, 2, 3, 4}}, 5},
        {"a line and a residual orthogonal to it", 1, {{1, 2, 3, 4}, {4, 4, 6, 10}}, 4},
        {"n = k + 2", 1, {{0, 1, 2}, {0, 2, 1}}, 1.5},
        {"two covariates, n = 4", 2, {{0, 1, 0, 1}, {0, 0, 1, 1}, {0, 1, 1, 3}}, 0.25},
        // (The pass's rounding errors grow with the squares, 1e13 times the
        // residual sum here; the bound allows for them.)
        {"means far from 0", 1, {{1e6 + 1, 1e6 + 2, 1e6 + 3, 1e6 + 4}, {4e6, 4e6, 4e6 + 2, 4e6 + 6}}, 4, 0.2},
        {"y constant", 1, {{1, 2, 3, 4}, {3, 3, 3, 3}}, 0},
        {"an exact fit", 1, {{1, 2, 3, 4, 5}, {3, 5, 7, 9, 11}}, 0},
        {"y identically 0", 0, {{0, 0, 0}}, none},
        {"a covariate identically 0", 1, {{0, 0, 0, 0}, {1, 2, 3, 5}}, none},
        {"collinear covariates", 2, {{1, 2, 3, 4, 5}, {2, 4, 6, 8, 10}, {1, 0, 2, 5, 3}}, none},
        {"a covariate equal to the constant", 1, {{7, 7, 7, 7}, {1, 2, 4, 3}}, none},
        {"n = k + 1", 1, {{1, 2}, {3, 1}}, none},
    };
    for (const ShapeCase& s : cases) {
        SCOPED_TRACE(s.what);
        Configuration c;
        c.k = s.k;
        c.n = s.columns[0].size();
        c.z.push_back(std::vector<double>(c.n, 1.0));
        for (const auto& column : s.columns) c.z.push_back(column);
        std::mt19937_64 random(1);
        const Gram g = gramOf(c, Sums::Exact, random);
        const double lower = boundOf(c, g);
        if (std::isnan(s.residualSum)) {
            EXPECT_TRUE(std::isnan(lower)) << lower;
            continue;
        }
        ASSERT_FALSE(std::isnan(lower));
        EXPECT_LE(lower, s.residualSum);
        EXPECT_GE(lower, s.residualSum * (1 - s.slack));
        if (s.residualSum > 0) {
            EXPECT_LE(lower, residualPass(c, leastSquares(c)));
        }
    }
}

// Inputs the bound refuses, and scales at the edges of its range.
TEST(ResidualBounds, RefusedInputsAndScales) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // k = 0, n = 4, y = 1 2 3 4: Sy = 10, Syy = 30, residual sum 5.
    const double gram[4] = {4, 10, 10, 30}, reach[2] = {4, 30};
    EXPECT_NEAR(lowerResidualSumOf(gram, reach, 0, 4, 0), 5, 1e-12);
    EXPECT_TRUE(std::isnan(lowerResidualSumOf(gram, reach, 0, 5, 0)));      // n is not gram[0][0]
    EXPECT_TRUE(std::isnan(lowerResidualSumOf(gram, reach, 0, 4, 0.1)));    // epsilon too large
    EXPECT_TRUE(std::isnan(lowerResidualSumOf(gram, reach, 0, 4, -1e-9)));  // or negative
    EXPECT_TRUE(std::isnan(lowerResidualSumOf(gram, reach, 0, 4, nan)));
    // Epsilon that leaves no positive definite matrix: 5 is wiped out.
    EXPECT_EQ(lowerResidualSumOf(gram, reach, 0, 4, 0.06), 0);
    for (double bad : {nan, inf, -inf, 1e200, -1.0}) {
        double g[4] = {4, 10, 10, 30}, r[2] = {4, 30};
        g[3] = bad;
        EXPECT_TRUE(std::isnan(lowerResidualSumOf(g, r, 0, 4, 0))) << bad;
        g[3] = 30;
        g[1] = g[2] = bad;
        if (bad != -1.0) {
            EXPECT_TRUE(std::isnan(lowerResidualSumOf(g, r, 0, 4, 0))) << bad;
        }
        g[1] = g[2] = 10;
        r[1] = bad;
        EXPECT_TRUE(std::isnan(lowerResidualSumOf(g, r, 0, 4, 1e-12))) << bad;
    }
    // y scaled by 2^e: the bound scales with it (exactly, the scaling being by
    // powers of two) while the squares stay within [2^-300, 2^300], and is
    // refused outside.
    for (int e : {-150, -100, -60, 60, 100, 147}) {
        const double s = std::ldexp(1.0, e);
        const double g[4] = {4, 10 * s, 10 * s, 30 * s * s}, r[2] = {4, 30 * s * s};
        EXPECT_EQ(lowerResidualSumOf(g, r, 0, 4, 1e-13) / (s * s), lowerResidualSumOf(gram, reach, 0, 4, 1e-13)) << e;
    }
    for (int e : {-160, 160}) {
        const double s = std::ldexp(1.0, e);
        const double g[4] = {4, 10 * s, 10 * s, 30 * s * s}, r[2] = {4, 30 * s * s};
        EXPECT_TRUE(std::isnan(lowerResidualSumOf(g, r, 0, 4, 0))) << e;
    }
    // Data at 1e-150 and 1e150: no bound, never a wrong one.
    std::mt19937_64 random(3);
    for (double scale : {1e-150, 1e150, 1e-40, 1e40}) {
        Configuration c = randomConfiguration(Shape::Centered, 50, 2, random);
        for (double& v : c.z[3]) v *= scale;
        const Gram g = gramOf(c, Sums::Double, random);
        const double lower = boundOf(c, g);
        if (std::fabs(std::log10(scale)) > 50) {
            EXPECT_TRUE(std::isnan(lower)) << scale;
        } else {
            ASSERT_FALSE(std::isnan(lower)) << scale;
            EXPECT_LE(lower, residualPass(c, leastSquares(c)));
            EXPECT_GE(lower, residualPass(c, leastSquares(c)) * (1 - 1e-9));
        }
    }
}

// The error of sums in any order: gamma(n + extra), and a reach at least the
// real sum of squares.
TEST(ResidualBounds, SumsErrorAndReach) {
    EXPECT_GE(sumsError(1000, 0), 1000 * 0x1p-53 / (1 - 1000 * 0x1p-53));
    EXPECT_LE(sumsError(1000, 0), 1000 * 0x1p-53 * 1.000001);
    EXPECT_GE(sumsError(1000, 2, 0x1p-24), 1002 * 0x1p-24 / (1 - 1002 * 0x1p-24));
    EXPECT_EQ(sumsError(0x1p23, 0, 0x1p-24), std::numeric_limits<double>::infinity());
    EXPECT_GE(reachOf(100, 0.01), 100 / 0.99);
    EXPECT_EQ(reachOf(100, 0.5), std::numeric_limits<double>::infinity());
    // The error really bounds a float sum taken badly: one large term then
    // many small ones, every small one lost.
    float s = 1 << 24;
    double exact = 1 << 24;
    for (int i = 0; i < 1000; ++i) {
        s += 1.0f;
        exact += 1.0;
    }
    const double error = sumsError(1001, 0, 0x1p-24);
    EXPECT_LE(std::fabs(s - exact), error * exact);
}

}  // namespace
}  // namespace tarnwick
