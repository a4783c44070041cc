#pragma once
// A rigorous lower bound of the residual sum of squares of one configuration
// of a continuous node, worked out from approximate sums of products (taken
// in any order, in float or double, or as a total minus the other
// configurations), valid whatever regression coefficients the residual pass
// uses. A candidate whose score bound built from it cannot beat the stored
// score can be dropped without its exact sums or its solve.

#include <cstddef>

namespace tarnwick {

// gram: the (k + 2) x (k + 2) matrix of sums over z = (1, x_1 .. x_k, y) of
//   the configuration's individuals, row-major, both triangles filled:
//   gram[0][0] = n, gram[0][j] = S x_j, gram[0][k+1] = S y,
//   gram[j][l] = S x_j x_l, gram[j][k+1] = S x_j y, gram[k+1][k+1] = S y^2
//   (j, l = 1 .. k), as approximate sums.
// reach: k + 2 numbers R_j >= 0 with |gram[j][l] - G[j][l]| <= epsilon *
//   sqrt(R_j R_l) for every j, l, where G holds the real-number sums of the
//   exact products of the configuration's data (G[j][j] <= R_j is not
//   assumed). Each entry may be off by 2^-1022 more, which covers up to 2^52
//   double products that underflowed (not float ones: see sumsError).
// Returns L <= the residual sum of squares that the residual pass computes
// in doubles for these individuals, in individual order, under any
// coefficients b:
//   r_i = fl(..fl(fl(y_i - b_0) - fl(b_1 x_i1)) .. - fl(b_k x_ik)) (each
//   product and difference rounded, or fused, in any way), rss = fl(sum r_i^2)
//   from +0.0,
// unless that pass overflows; 0 when the bound is too small to be worth
// resolving (below n 2^-800 or a pivot of the y corner not positive); NaN
// when there is no bound (the shifted matrix is not positive definite, n <
// k + 2, k > 3, gram[0][0] != n, epsilon above 1/16, a number not finite, a
// diagonal entry outside [2^-300, 2^300], another entry beyond 2^300, a
// reach beyond 2^500). n is the count of individuals.
// Some 50 to 120 floating-point operations, a division for each of k + 1
// pivots.
double lowerResidualSumOf(const double* gram, const double* reach, size_t k, double n, double epsilon);

// The epsilon for sums of n products of two data values, each product
// rounded once, added in any order and grouping (recursive, pairwise,
// blocked), with `extraRoundings` more relative roundings on any product or
// partial sum (conversions of the data to a narrower type, say), in
// arithmetic of unit roundoff `unitRoundoff` (2^-53 for doubles, 2^-24 for
// floats): gamma(n + extraRoundings) = m u / (1 - m u) rounded up, so that
// with R_j >= the real sum of x_j^2 (reachOf)
//   |fl(S x_j x_l) - S x_j x_l| <= epsilon * sqrt(R_j R_l)
// by Cauchy-Schwarz. Infinity when m u >= 1/4.
// - A configuration's sum taken as a total over N individuals minus the sums
//   of the other configurations (m subtractions) is within
//   2 sumsError(N, m) sqrt(T_j T_l) of its real value, T the total's reach
//   (each product of another configuration is in two sums).
// - Values and products below the smallest normal number are off by up to
//   half the smallest subnormal, outside this relative error. In doubles
//   lowerResidualSumOf allows for the products (the data are not converted).
//   In floats, add 2^-149 (sqrt(N / m) + N / m) to epsilon, m = min_j R_j,
//   and take the reaches with the sum (a float sum refused when m < 2^-60
//   needs no more than one extra rounding instead).
double sumsError(double n, unsigned extraRoundings, double unitRoundoff = 0x1p-53);

// A reach from a sum of squares taken with error epsilon (sumsError): the
// real sum is at most squares / (1 - epsilon), rounded up. Infinity when
// epsilon >= 1/2.
double reachOf(double squares, double epsilon);

}  // namespace tarnwick
