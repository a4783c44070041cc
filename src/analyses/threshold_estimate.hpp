#pragma once
// The strength threshold of an average network, estimated from the edge
// strengths when the user gives none.
//
// With n strengths, distinct values s(1) < ... < s(k) and F(x) the share of
// strengths at most x, every candidate t = s(j) costs
//   L(t) = s(1) F(t) + sum over i < k of |F(s(i)) - F(t)| (s(i+1) - s(i)),
// the area between the empirical distribution function and the level F(t)
// from 0 up to the largest strength. The threshold is the first candidate of
// smallest cost, a later one replacing it only when strictly cheaper; the
// comparison starts from a cost of n and the threshold from 0, so no
// strengths (or one strength of 1) give the threshold 0.

#include <vector>

namespace tarnwick {

double estimateThreshold(const std::vector<double>& strengths);

}  // namespace tarnwick
