/*
 * Looks up normal quantiles in a table filled on the first call and kept for the run; callers must
 * pass g within 0 to 32767, as it indexes directly.
 */
#include "stats/normal_draws.hpp"

#include <cstddef>
#include <vector>

#include "stats/distributions.hpp"

namespace tarnwick {

const NormalDraw& normalDrawOf(int g) {
    constexpr int kLargestDraw = 32767;
    static const std::vector<NormalDraw> table = [] {
        std::vector<NormalDraw> t(kLargestDraw + 1);
        for (int k = 0; k <= kLargestDraw; ++k) {
            const double u = k / static_cast<double>(kLargestDraw);
            t[static_cast<size_t>(k)].status = normalQuantile(u, 1 - u, t[static_cast<size_t>(k)].z);
        }
        return t;
    }();
    return table[static_cast<size_t>(g)];
}

}  // namespace tarnwick
