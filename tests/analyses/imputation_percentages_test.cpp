// The percentage line of the imputation report, against hand arithmetic.

#include <gtest/gtest.h>

#include "analyses/imputation_percentages.hpp"

namespace tarnwick {
namespace {

struct PercentageCase {
    const char* what;
    unsigned individuals, missing;
    std::array<unsigned, 3> left;
    const char* expected;
};

TEST(ImputationPercentages, StepsAndTheirTrailingZeros) {
    const PercentageCase cases[] = {
        {"no missing data", 0, 0, {0, 0, 0}, "N/A"},
        // Individuals with missing data whose values were all skipped by the
        // maximum of missing values: 0 / 0 becomes N/A, not nan.
        {"every individual over the maximum", 3, 0, {0, 0, 0}, "N/A"},
        {"all in pass 1", 2, 5, {0, 0, 0}, "100"},
        // 8 values: 6 in pass 1 (75), 2 in pass 2 (25).
        {"passes 1 and 2", 3, 8, {2, 0, 0}, "75...25"},
        // 8 values: 4, 2, 1 in the passes and 1 by random fill.
        {"three passes and the random fill", 3, 8, {4, 2, 1}, "50...25...12.5...12.5"},
        // Pass 2 fills nothing, pass 3 the rest: 50, 0, 50.
        {"pass 2 fills nothing", 2, 4, {2, 2, 0}, "50...0...50"},
        // Nothing found in any pass: everything by random fill.
        {"random fill only", 1, 3, {3, 3, 3}, "0...0...0...100"},
        // 1/3 in pass 1: the default six significant digits.
        {"a third", 1, 3, {2, 0, 0}, "33.3333...66.6667"},
    };
    for (const PercentageCase& c : cases)
        EXPECT_EQ(imputedPercentageText(c.individuals, c.missing, c.left), c.expected) << c.what;
}

}  // namespace
}  // namespace tarnwick
