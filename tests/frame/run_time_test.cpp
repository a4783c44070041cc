/*
 * Checks formatRunTime against a table of second counts and the exact wording expected for each.
 */
#include <gtest/gtest.h>

#include "frame/run_time.hpp"

namespace tarnwick {
namespace {

TEST(FormatRunTime, TableOfExamples) {
    // Units that come to zero are left out, and "and" joins only the last two parts: 3600 + 123
    // leaves 123 seconds after the hour, which is 2 minutes and 3 seconds.
    const std::pair<double, const char*> cases[] = {
        {0, "less than one second"},
        {1, "1 second"},
        {61, "1 minute and 1 second"},
        {120, "2 minutes"},
        {3600, "1 hour"},
        {3660, "1 hour and 1 minute"},
        {3600 + 123, "1 hour, 2 minutes and 3 seconds"},
        {3605, "1 hour and 5 seconds"},
        {86400, "1 day"},
        {86400 + 1, "1 day and 1 second"},
        {86400 + 3600, "1 day and 1 hour"},
        {86400 + 2 * 3600 + 184, "1 day, 2 hours, 3 minutes and 4 seconds"},
        {86400 + 2 * 3600 + 180, "1 day, 2 hours and 3 minutes"},
        {2 * 86400 + 5, "2 days and 5 seconds"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(formatRunTime(seconds), text) << seconds;
}

}  // namespace
}  // namespace tarnwick
