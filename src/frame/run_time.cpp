/*
 * Puts a run time into words by taking off days, hours and minutes in turn and joining the parts
 * that are not zero.
 */
#include "frame/run_time.hpp"

#include "frame/text.hpp"

namespace tarnwick {

namespace {
std::string unit(long n, const char* singular, const char* plural) {
    return n == 1 ? cat("1 ", singular) : cat(n, " ", plural);
}
}  // namespace

std::string formatRunTime(double t) {
    long d = static_cast<long>(t / 86400);
    t -= d * 86400.0;
    long h = static_cast<long>(t / 3600);
    t -= h * 3600.0;
    long m = static_cast<long>(t / 60);
    long s = static_cast<long>(t - m * 60.0);

    std::string text;
    if (d > 0) text += unit(d, "day", "days");
    if (h > 0) {
        // "and" goes before the last part only: 90000 gives "1 day and 1 hour", 90060 gives "1
        // day, 1 hour and 1 minute".
        if (d != 0) text += (m != 0 || s != 0) ? ", " : " and ";
        text += unit(h, "hour", "hours");
    }
    if (m > 0) {
        if (!text.empty()) text += (s != 0) ? ", " : " and ";
        text += unit(m, "minute", "minutes");
    }
    if (s > 0) {
        if (!text.empty()) text += " and ";
        text += unit(s, "second", "seconds");
    }
    if (text.empty()) text = "less than one second";
    return text;
}

}  // namespace tarnwick
