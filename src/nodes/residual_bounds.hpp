#pragma once
// A rigorous lower bound of the residual sum of squares of one configuration
// of a continuous node, worked out from approximate sums of products (taken
// in any order, in float or double, or as a total minus the other
// configurations), valid whatever regression coefficients the residual pass
// uses. A candidate whose score bound built from it cannot beat the stored
// score is dropped without its exact sums or its solve.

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
//   assumed).
// Returns L <= the residual sum of squares that the residual pass computes
// in doubles for these individuals, in individual order, under any
// coefficients b:
//   r_i = fl(..fl(fl(y_i - b_0) - fl(b_1 x_i1)) .. - fl(b_k x_ik)) (each
//   product and difference rounded, or fused, in any way), rss = fl(sum r_i^2)
//   from +0.0;
// or NaN when no bound is to be had (the shifted matrix is not positive
// definite, a number is not finite or too large, n < k + 2). k <= 3, n is
// the count of individuals (gram[0][0] exactly).
double lowerResidualSumOf(const double* gram, const double* reach, size_t k, double n, double epsilon);

// The epsilon for sums of n products of two data values, each product
// rounded once, added in any order (recursive, pairwise or blocked, in any
// grouping), with `extraRoundings` more relative roundings on every product
// or total (conversions of the data to a narrower type, a subtraction from a
// shared total, ...), in arithmetic of unit roundoff `unitRoundoff` (2^-53
// for doubles, 2^-24 for floats): gamma(n + extraRoundings) rounded up, so
// that with R_j = the sum of x_j^2 (or any bound of it)
//   |fl(S x_j x_l) - S x_j x_l| <= epsilon * sqrt(R_j R_l)
// by Cauchy-Schwarz. Infinity when the count makes gamma meaningless.
double sumsError(double n, unsigned extraRoundings, double unitRoundoff = 0x1p-53);

}  // namespace tarnwick
