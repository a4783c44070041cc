#include "nodes/residual_bounds.hpp"

#include <cmath>
#include <limits>

namespace tarnwick {

namespace {

constexpr double kUnit = 0x1p-53;
constexpr double kNoBound = std::numeric_limits<double>::quiet_NaN();

// gamma(m) = m u / (1 - m u) for unit roundoff u, rounded up: m u and
// 1 - m u are exact for the integers m used here, the quotient and the
// product by 1 + 4u each round by at most a factor 1 - 2^-53.
constexpr double gammaOf(double m, double unit = kUnit) { return m * unit / (1 - m * unit) * (1 + 4 * kUnit); }

// The factors of the diagonal shift for d = k + 2 (see lowerResidualSumOf),
// each rounded up: with the reach, d + 2 g(d) d (times epsilon); with the
// diagonal, 2 g(d) d + c d + 4u, c = g(d + 2) / (1 - g(d + 2)).
struct ShiftFactors {
    double reach, diagonal;
};
constexpr ShiftFactors shiftFactorsOf(double d) {
    // (Each factor 1 + 4u more than covers the at most three roundings
    // before it.)
    const double model = 2 * gammaOf(d) * d * (1 + 4 * kUnit);
    const double c = gammaOf(d + 2) / (1 - gammaOf(d + 2)) * (1 + 4 * kUnit);
    return {(d + model) * (1 + 4 * kUnit), (model + c * d * (1 + 4 * kUnit) + 4 * kUnit) * (1 + 4 * kUnit)};
}
constexpr ShiftFactors kShiftFactors[4] = {shiftFactorsOf(2), shiftFactorsOf(3), shiftFactorsOf(4), shiftFactorsOf(5)};
// Diagonal sums outside [2^-300, 2^300], off-diagonal ones beyond 2^300 and
// reaches beyond 2^500 are not bounded.
constexpr double kSmallest = 0x1p-300, kLargest = 0x1p300, kLargestReach = 0x1p500;

// The bound for D = k + 2, with loops the compiler unrolls. Only the upper
// triangle of gram is read (the matrix is symmetric).
template <size_t D>
double lowerResidualSumFor(const double* gram, const double* reach, double n, double epsilon) {
    double x[D][D];
    bool inRange = true;
    for (size_t j = 0; j < D; ++j) {
        const double a = gram[j * D + j], r = reach[j];
        // (Also false for a NaN.)
        inRange &= a >= kSmallest && a <= kLargest && r >= 0 && r <= kLargestReach;
        for (size_t l = j + 1; l < D; ++l) {
            x[j][l] = gram[j * D + l];
            inRange &= std::fabs(x[j][l]) <= kLargest;
        }
    }
    if (!inRange) return kNoBound;
    // The shifted diagonal (step 5): each term at most three roundings, the
    // sum rounded up by 1 + 8u.
    const double onReach = epsilon * kShiftFactors[D - 2].reach, onDiagonal = kShiftFactors[D - 2].diagonal;
    bool positive = true;
    for (size_t j = 0; j < D; ++j) {
        const double a = gram[j * D + j];
        x[j][j] = a - ((onReach * reach[j] + onDiagonal * a) * (1 + 8 * kUnit) + 0x1p-900);
        positive &= x[j][j] > 0;
    }
    if (!positive) return kNoBound;
    // The factor without square roots (step 5): row i of t in x[i][i + 1 ..],
    // of q = t / pivot in q[i][i + 1 ..].
    double q[D][D];
    for (size_t i = 0; i + 1 < D; ++i) {
        double pivot = x[i][i];
        for (size_t m = 0; m < i; ++m) pivot -= x[m][i] * q[m][i];
        if (!(pivot > 0)) return kNoBound;
        const double inverse = 1 / pivot;
        for (size_t j = i + 1; j < D; ++j) {
            double t = x[i][j];
            for (size_t m = 0; m < i; ++m) t -= x[m][i] * q[m][j];
            x[i][j] = t;
            q[i][j] = t * inverse;
        }
    }
    constexpr size_t y = D - 1;
    double last = x[y][y];
    for (size_t m = 0; m < y; ++m) last -= x[m][y] * q[m][y];
    if (std::isnan(last)) return kNoBound;
    if (!(last >= n * 0x1p-800)) return 0;
    return last * (1 - (n + 8) * kUnit) * (1 - 4 * kUnit);
}

}  // namespace

// Write d = k + 2, W = [1 x_1 .. x_k y] the n x d data, G = W'W exactly
// (real numbers), D = diag(sqrt(G_jj)), and for coefficients b the vector
// v = (-b_0 .. -b_k, 1), so that the exact residuals are W v. Let u = 2^-53
// and g(m) = m u / (1 - m u).
//
// 1. The residual pass. Each residual passes y_i and each term b_j z_ij
//    through at most k + 1 roundings (a product, then the subtractions
//    after it; a fused multiply-subtract only removes one), so without
//    underflow r_i = sum_j W_ij v_j (1 + e_ij), |e_ij| <= g(k + 1) <= g(d):
//    r = (W + dW) v with |dW| <= g(d) |W| elementwise, dW fixed by the
//    roundings that happen. The squares are nonnegative and summed in order
//    from +0.0: rss >= (1 - u)^n sum r_i^2 (one rounding for each square,
//    n - 1 for the sums; masked lanes add +0.0, which changes nothing).
// 2. ||dW v|| <= sum_j |v_j| ||dw_j|| <= g(d) sum_j |v_j| D_j <=
//    g(d) sqrt(d) ||D v|| (Cauchy-Schwarz), and likewise ||W v|| <=
//    sqrt(d) ||D v||. If ||W v|| >= g(d) sqrt(d) ||D v||,
//    ||r||^2 >= (||W v|| - g(d) sqrt(d) ||D v||)^2 >= ||W v||^2 -
//    2 g(d) sqrt(d) ||W v|| ||D v|| >= v' (G - 2 g(d) d D^2) v; otherwise
//    the right-hand side is negative and the inequality holds anyway. So
//    sum r_i^2 >= v' M v with M = G - 2 g(d) d D^2, for every b.
// 3. The approximate sums. With E = gram - G, |E_jl| <= eps sqrt(R_j R_l),
//    so |v'E v| <= eps (sum_j |v_j| sqrt(R_j))^2 <= eps d sum_j R_j v_j^2:
//    G >= gram - eps d diag(R) (Loewner order), and G_jj <= gram_jj +
//    eps R_j. Each entry may also be off by 2^-1022 more (up to 2^52 double
//    products that underflowed to subnormal numbers, 2^-1075 each), which
//    the absolute margin of step 5 covers. Hence M >= X0 := gram -
//    eps d diag(R) - 2 g(d) d diag(gram_jj + eps R_j).
// 4. The minimum over v with v_d = 1 of v' X0 v is the Schur complement of
//    X0 on its y corner when its leading (d - 1) block is positive definite,
//    and the minimum of v' M v is at least the minimum of v' X0 v. So
//    sum r_i^2 >= schur(X0), whatever b, and no bound of b is needed.
// 5. The Cholesky factor in doubles, without square roots: for i < d, the
//    pivot p_i = fl(X~_ii - sum_{m<i} t_mi q_mi) and, for j > i,
//    t_ij = fl(X~_ij - sum_{m<i} t_mi q_mj), q_ij = fl(t_ij fl(1 / p_i)) (the
//    pivots of the leading block positive; the last one is p = p_d). Let R~
//    be the real upper triangular matrix with r_ii = sqrt(p_i) and r_ij =
//    t_ij / sqrt(p_i): t_mi q_mj is r_mi r_mj times at most three roundings,
//    so the inner-product error analysis gives X~_ij = sum_{m<=i} r_mi r_mj
//    (1 + e_m), |e_m| <= g(d + 2) (at most d - 1 terms, each with its three
//    roundings and those of the sum): R~'R~ = X~ + dX, |dX| <= g(d + 2)
//    |R~'| |R~|, the standard backward error of a Cholesky factor. So
//    |dX_jl| <= g(d + 2) ||r~_j|| ||r~_l|| and ||r~_j||^2 <= X~_jj /
//    (1 - g(d + 2)): with c = g(d + 2) / (1 - g(d + 2)), as in step 3,
//    R~'R~ <= X~ + c d diag(X~). X~ has the off-diagonal entries of gram and
//    the diagonal gram_jj - T_j, where T_j, worked out in doubles and
//    rounded up, exceeds
//      eps d R_j + 2 g(d) d (gram_jj + eps R_j) + c d gram_jj + 4 u gram_jj
//      + 2^-901
//    (4 u gram_jj covers the rounding of the subtraction). The diagonal
//    entries lie in [2^-300, 2^300] and the others within 2^300, so the
//    entries of R~ stay within about 2^151, those of t within 2^302, and
//    nothing overflows but the reciprocal of a pivot below 2^-1024 (which
//    leaves an infinity or a NaN, and no bound); a product or quotient that
//    underflows is off by at most 2^-1075 (a q that underflows has a t
//    below 2^-722), which moves an entry of R~'R~ by less than 2^-920, and
//    with the sums' underflows (2^-1022 an entry), d times that in the
//    Loewner order lies below the 2^-901 margin. So R~'R~ <= X0, its
//    leading block is positive definite when the first d - 1 pivots are
//    positive, and schur(X0) >= r~_dd^2 = p.
// 6. L = (1 - (n + 7) u) p, the product rounded down. (1 - u)^n >= 1 - n u;
//    when p >= n 2^-800, the underflows of the residual pass (under 2^-1074
//    in each product and square) cost less than a factor 1 - 2^-270, covered
//    by the extra units. Below that the bound is 0. A pass that overflows
//    gives +inf, or NaN, of which nothing is claimed.
double lowerResidualSumOf(const double* gram, const double* reach, size_t k, double n, double epsilon) {
    if (k > 3 || !(n >= static_cast<double>(k + 2) && n <= 0x1p52) || gram[0] != n ||
        !(epsilon >= 0 && epsilon <= 0.0625))
        return kNoBound;
    switch (k) {
    case 0: return lowerResidualSumFor<2>(gram, reach, n, epsilon);
    case 1: return lowerResidualSumFor<3>(gram, reach, n, epsilon);
    case 2: return lowerResidualSumFor<4>(gram, reach, n, epsilon);
    default: return lowerResidualSumFor<5>(gram, reach, n, epsilon);
    }
}

double sumsError(double n, unsigned extraRoundings, double unitRoundoff) {
    const double m = n + extraRoundings;
    if (!(m >= 0 && m * unitRoundoff < 0.25)) return std::numeric_limits<double>::infinity();
    return gammaOf(m, unitRoundoff);
}

double reachOf(double squares, double epsilon) {
    if (!(epsilon >= 0 && epsilon < 0.5)) return std::numeric_limits<double>::infinity();
    return squares / (1 - epsilon) * (1 + 4 * kUnit);
}

}  // namespace tarnwick
