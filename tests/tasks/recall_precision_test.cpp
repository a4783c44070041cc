// The percentage format of the recall-and-precision reports: 4 significant
// digits, blanks on the right up to 6 characters, longer texts left whole.

#include <gtest/gtest.h>

#include "tasks/recall_precision.hpp"

namespace tarnwick {
namespace {

TEST(RecallPrecisionFormat, FourSignificantDigitsSixWide) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {1.0, "100   "},          {0.0, "0     "},         {2.0 / 3, "66.67 "},      {0.5, "50    "},
        {0.123456, "12.35 "},      {0.9999999, "100   "},   {1.0 / 30000, "0.003333"}, {1e-7, "1e-05 "},
        {0.000123456, "0.01235"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatPercentage(c.fraction), c.text) << c.fraction;
}

}  // namespace
}  // namespace tarnwick
