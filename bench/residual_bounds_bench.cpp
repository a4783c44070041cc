// The lower bound of a configuration's residual sum of squares from its sums:
// asked once for each configuration of every candidate a pruning pass meets.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "nodes/residual_bounds.hpp"

using namespace tarnwick;

namespace {

// 256 configurations of 700 individuals with k covariates: the matrices
// of sums in doubles, their reaches and epsilon, as a caller would give them.
struct Configurations {
    explicit Configurations(size_t k) : k(k) {
        const size_t d = k + 2, n = 700;
        std::mt19937_64 random(3);
        std::normal_distribution<double> normal;
        epsilon = sumsError(n, 0);
        for (size_t c = 0; c < kCount; ++c) {
            std::vector<std::vector<double>> z(d, std::vector<double>(n, 1.0));
            for (size_t i = 0; i < n; ++i) {
                double y = normal(random);
                for (size_t j = 1; j <= k; ++j) {
                    z[j][i] = 2 + normal(random);
                    y += 0.3 * z[j][i];
                }
                z[d - 1][i] = y;
            }
            for (size_t j = 0; j < d; ++j)
                for (size_t l = 0; l < d; ++l) {
                    double s = 0;
                    for (size_t i = 0; i < n; ++i) s += z[j][i] * z[l][i];
                    grams.push_back(s);
                }
            for (size_t j = 0; j < d; ++j) reaches.push_back(reachOf(grams[c * d * d + j * d + j], epsilon));
        }
    }
    static constexpr size_t kCount = 256;
    size_t k;
    double epsilon = 0;
    std::vector<double> grams, reaches;
};

void BM_LowerResidualSum(benchmark::State& state) {
    const Configurations c(static_cast<size_t>(state.range(0)));
    const size_t d = c.k + 2;
    size_t at = 0;
    for (auto _ : state) {
        const double lower =
            lowerResidualSumOf(c.grams.data() + at * d * d, c.reaches.data() + at * d, c.k, 700, c.epsilon);
        benchmark::DoNotOptimize(lower);
        at = (at + 1) % Configurations::kCount;
    }
}
BENCHMARK(BM_LowerResidualSum)->DenseRange(0, 3)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
