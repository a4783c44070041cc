#pragma once
// The stats folder: pure statistics over numbers, with no knowledge of data
// or networks (special functions, distributions, Gauss-Jordan elimination).
//
// Special functions behind the node models: the standard normal quantile used
// to simulate continuous nodes, ln Gamma for the deal scores, and the
// regularised incomplete gamma ratio that gives the chi-square distribution
// function of the edge tests. All are pure functions of their arguments.

namespace tarnwick {

// Standard normal quantile z with P(Z <= z) = p, where q = 1 - p is passed
// alongside so that upper-tail probabilities keep their full precision.
// Returns 0 on success, -2 when p is not in (0, 1], -3 when q is not in (0, 1],
// 3 when |p + q - 1| exceeds 3 * machine epsilon (checked in that order).
// z is written only when the status is 0.
int normalQuantile(double p, double q, double& z);

// ln Gamma(a) for a > 0. Outside the domain: +inf at a = 0 (the pole),
// NaN for negative or NaN a.
double logGamma(double a);

// Regularised lower incomplete gamma ratio P(a, x) and its complement
// Q(a, x) = 1 - P(a, x), for a > 0 and x >= 0, each to full relative
// precision. P(a, 0) = 0 and P(a, inf) = 1. At a = 0 (the limit of a point mass
// at 0) P = 1 for x > 0. Arguments outside that (a < 0, x < 0, a = x = 0, NaN)
// give NaN for both.
void incompleteGammaRatio(double a, double x, double& p, double& q);

}  // namespace tarnwick
