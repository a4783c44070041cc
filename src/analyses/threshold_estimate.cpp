/*
 * Scans every distinct strength as a candidate level against the whole distribution function, so
 * the work after sorting grows with the square of their number.
 */
#include "analyses/threshold_estimate.hpp"

#include <algorithm>
#include <cmath>

namespace tarnwick {

double estimateThreshold(const std::vector<double>& strengths) {
    const size_t n = strengths.size();
    if (n == 0) return 0;
    std::vector<double> sorted = strengths;
    std::sort(sorted.begin(), sorted.end());
    // Distinct values with F at each: the share of strengths at most the value.
    std::vector<double> values, shares;
    for (size_t i = 0; i < n; ++i) {
        // Keeps only the last of equal strengths, where i + 1 counts all strengths up to that
        // value.
        if (i + 1 < n && sorted[i + 1] == sorted[i]) continue;
        values.push_back(sorted[i]);
        shares.push_back(static_cast<double>(i + 1) / static_cast<double>(n));
    }
    const size_t k = values.size();
    double threshold = 0;
    double best = static_cast<double>(n);
    for (size_t j = 0; j < k; ++j) {
        const double level = shares[j];
        // For 0.2, 0.2, 0.9 the costs are 0.133 at 0.2 and 0.433 at 0.9, giving 0.2.
        double cost = values[0] * level;
        for (size_t i = 0; i + 1 < k; ++i) cost += std::fabs(shares[i] - level) * (values[i + 1] - values[i]);
        if (cost < best) {
            best = cost;
            threshold = values[j];
        }
    }
    return threshold;
}

}  // namespace tarnwick
