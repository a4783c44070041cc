// Imputation against the truth: values removed at random from data drawn
// from a known network come back closer to the removed values than the
// plain guesses do (the most frequent level, the mean).

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

#include "e2e/impute_study.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Measures how well imputation recovers values that were removed on purpose. A study is generated,
// a random share of its values is blanked, the program imputes them, and the filled-in values are
// scored against the truth next to two simple guesses made from the observed values alone. Matches
// and squared errors are first summed in these fields and then divided by the number of removed
// values, so they are shares and means only once the helper returns.
struct Accuracy {
    double imputedMatch = 0, modeMatch = 0;   // discrete: share of removed levels found again
    double imputedMse = 0, meanMse = 0;       // continuous: mean squared error
};

Accuracy imputeAndCompare(double removedShare, uint32_t seed) {
    const size_t n = 500;
    const Study study = Study::generate(n, seed);
    // Each value removed with the given probability (the tests' own generator).
    std::set<Cell> missing;
    // A linear congruential generator that relies on unsigned 64-bit wraparound. Its state depends
    // on the seed alone, so the same cells are removed on every run.
    uint64_t state = seed * 7919u + 3;
    auto uniform = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 53 bits and divides by 2 to the power 53, which a double holds exactly,
        // giving a value from 0 up to but not including 1.
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    for (size_t i = 1; i <= n; ++i) {
        for (const char* v : Study::kDiscrete)
            if (uniform() < removedShare) missing.insert({i, v});
        for (const char* v : Study::kCts)
            if (uniform() < removedShare) missing.insert({i, v});
    }
    ScratchDir dir;
    study.write(dir, missing);
    RunResult r = runTarnwick({"-seed", "3", "-input-data", "-input-data-file", "d.dat", "-input-data-discrete",
                               "-input-data", "-input-data-file", "c.dat", "-input-data-cts", "-impute-network-data",
                               "-output-network", "-output-network-file", "net.dat",
                               "-output-network-node-data-file-prefix", "out"},
                              dir);
    // EXPECT is used because a GoogleTest ASSERT returns without a value and would not compile in
    // a function that returns Accuracy.
    EXPECT_EQ(r.status, 0) << r.err;
    const Table disc = readTable(dir.read("out-discrete.dat")), cts = readTable(dir.read("out-cts.dat"));
    // An NA left in a continuous column would make std::stod below throw.
    EXPECT_EQ(countNA(disc) + countNA(cts), 0u);

    Accuracy a;
    size_t discreteCount = 0, ctsCount = 0;
    for (int k = 0; k < 2; ++k) {
        const std::string v = Study::kDiscrete[k];
        std::map<std::string, size_t> counts;   // the observed levels
        for (size_t i = 1; i <= n; ++i)
            if (!missing.count({i, v})) ++counts[study.discrete(i, k)];
        std::string mode;
        // The strict comparison settles a tie in favour of the level that sorts first in the map.
        for (const auto& [level, c] : counts)
            if (mode.empty() || c > counts[mode]) mode = level;
        for (size_t i = 1; i <= n; ++i) {
            if (!missing.count({i, v})) continue;
            ++discreteCount;
            a.imputedMatch += disc.cell(i, v) == study.discrete(i, k);
            a.modeMatch += mode == study.discrete(i, k);
        }
    }
    for (int k = 0; k < 3; ++k) {
        const std::string v = Study::kCts[k];
        double sum = 0;
        size_t observed = 0;
        for (size_t i = 1; i <= n; ++i)
            if (!missing.count({i, v})) {
                sum += study.values[i - 1][k];
                ++observed;
            }
        // The mean leaves out the removed values, so the simple guess knows no more than the
        // imputation does.
        const double mean = sum / static_cast<double>(observed);
        for (size_t i = 1; i <= n; ++i) {
            if (!missing.count({i, v})) continue;
            ++ctsCount;
            const double truth = study.values[i - 1][k];
            const double imputed = std::stod(cts.cell(i, v));
            a.imputedMse += (imputed - truth) * (imputed - truth);
            a.meanMse += (mean - truth) * (mean - truth);
        }
    }
    // The shares pool both discrete variables. With nothing removed this would be 0/0, a NaN that
    // fails the comparisons in the test.
    a.imputedMatch /= static_cast<double>(discreteCount);
    a.modeMatch /= static_cast<double>(discreteCount);
    // Errors are pooled over three variables without scaling, so a variable with a wider spread
    // weighs more.
    a.imputedMse /= static_cast<double>(ctsCount);
    a.meanMse /= static_cast<double>(ctsCount);
    std::cout << removedShare * 100 << "% removed: discrete " << a.imputedMatch << " found again (most frequent level "
              << a.modeMatch << "), continuous mean squared error " << a.imputedMse << " (mean " << a.meanMse << ")\n";
    return a;
}

TEST(ImputeAccuracy, BeatsThePlainGuessesWithTenAndThirtyPercentRemoved) {
    // Both shares use seed 21 and one draw per cell, so the cells removed at 0.1 are removed again
    // at 0.3, along with others.
    for (double share : {0.1, 0.3}) {
        const Accuracy a = imputeAndCompare(share, 21);
        // The margin is absolute: if the most frequent level is right for 0.45 of the cells,
        // imputation must exceed 0.65.
        EXPECT_GT(a.imputedMatch, a.modeMatch + 0.2) << share;
        EXPECT_LT(a.imputedMse, 0.6 * a.meanMse) << share;
    }
}

}  // namespace
}  // namespace tarnwick::testing
