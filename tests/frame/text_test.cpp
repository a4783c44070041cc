/*
 * Pins the text helpers and the random generator to exact results. Number formatting and field
 * splitting are compared with literal strings, while number parsing is compared with strtod, first
 * on chosen edge cases and then on 20000 generated decimals. Those decimals come from the seeded
 * generator, so a failure comes back on the next run; the last test fixes the generator's own
 * sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "frame/random.hpp"
#include "frame/text.hpp"

namespace tarnwick {
namespace {

// The default stream format: "%g" with six significant digits.
TEST(NumberFormat, MatchesTheDefaultStreamFormat) {
    // Six digits decide the form: 999999.5 rounds up to 1000000, whose exponent 6 no longer fits,
    // so it prints as 1e+06. On the small side 0.0001 is the last power of ten written plainly.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},           {-0.0, "-0"},          {1.0, "1"},
        {0.1, "0.1"},         {0.75, "0.75"},        {1.0 / 3, "0.333333"},
        {123456.0, "123456"}, {1234567.0, "1.23457e+06"}, {999999.5, "1e+06"},
        {0.0001, "0.0001"},   {0.00001, "1e-05"},    {-2.5e-7, "-2.5e-07"},
        {10.0, "10"},         {-9.0, "-9"},          {3.14159265, "3.14159"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [x, text] : cases) EXPECT_EQ(formatNumber(x), text);
    EXPECT_EQ(formatNumber(std::nan("")), "nan");
    EXPECT_EQ(cat("n=", 3u, " x=", 0.5, " c=", 'c', " b=", -7), "n=3 x=0.5 c=c b=-7");
}

TEST(SplitFields, DropsEmptyFieldsAndTrims) {
    using V = std::vector<std::string>;
    EXPECT_EQ(splitFields("x|discrete|4", '|'), (V{"x", "discrete", "4"}));
    EXPECT_EQ(splitFields("x|", '|'), (V{"x"}));
    // Fields holding just "\r" or "\n" vanish like empty ones, whereas the single spaces in the
    // last case below survive as empty strings.
    EXPECT_EQ(splitFields("||a|| b \t|\r|\n|c\r", '|'), (V{"a", "b", "c"}));
    EXPECT_EQ(splitFields("", '|'), V{});
    EXPECT_EQ(splitFields(" | ", '|'), (V{"", ""}));
}

TEST(NumberParsing, WholeForms) {
    long long n = 0;
    EXPECT_TRUE(parseWholeInteger("-9", n));
    EXPECT_EQ(n, -9);
    EXPECT_TRUE(parseWholeInteger("+12", n));
    EXPECT_EQ(n, 12);
    for (const char* bad : {"", "12abc", "abc", "2x", "1.5", "1e3", "+", "+-1", " 1", "99999999999999999999"})
        EXPECT_FALSE(parseWholeInteger(bad, n)) << bad;

    double v = 0;
    EXPECT_TRUE(parseWholeNumber("-1.5e2", v));
    EXPECT_DOUBLE_EQ(v, -150);
    EXPECT_TRUE(parseWholeNumber("+3", v));
    EXPECT_DOUBLE_EQ(v, 3);
    EXPECT_TRUE(parseWholeNumber(".5", v));
    // strtod alone would accept "inf", "-nan" and "0x10", and would stop early in "12abc"; here
    // the whole text must be a finite decimal.
    for (const char* bad : {"", "NA", "12abc", "inf", "-nan", "1e999", "+", "+-1", "0x10", "1 "})
        EXPECT_FALSE(parseWholeNumber(bad, v)) << bad;
    // Too small for a double is still a number: 0 (or a denormal), as strtod gives it.
    for (const char* tiny : {"1e-400", "-2.5e-330", "1e-320"}) {
        ASSERT_TRUE(parseWholeNumber(tiny, v)) << tiny;
        EXPECT_EQ(v, std::strtod(tiny, nullptr)) << tiny;
    }
}

// Plain decimals take a shortcut; it must give the correctly rounded value
// that strtod gives, digit for digit.
TEST(NumberParsing, DecimalsParseExactly) {
    seedRandom(99);
    char buf[64];
    for (int i = 0; i < 20000; ++i) {
        // Two 15-bit draws make a 30-bit number; dividing by 2^14 gives magnitudes from 0 to just
        // under 65536.
        double magnitude = (nextRandom() * 32768.0 + nextRandom()) / (1 << 14);
        int decimals = nextRandom() % 16;
        std::snprintf(buf, sizeof buf, "%s%.*f", nextRandom() % 2 ? "-" : "", decimals, magnitude);
        double v = 0;
        ASSERT_TRUE(parseWholeNumber(buf, v)) << buf;
        // EXPECT_DOUBLE_EQ would let a few units in the last place pass, so plain equality is
        // needed.
        EXPECT_EQ(v, std::strtod(buf, nullptr)) << buf;
    }
    // 9007199254740993 is 2^53 + 1, which no double holds; it must round to the even neighbour,
    // 9007199254740992.
    for (const char* text : {"0.1", "0.3", "123456789012345", "1234567890123456", "0.000000000000000000001",
                             "9007199254740993", "1.7976931348623157e308", "4.9e-324", "00012.5000"}) {
        double v = 0;
        ASSERT_TRUE(parseWholeNumber(text, v)) << text;
        EXPECT_EQ(v, std::strtod(text, nullptr)) << text;
    }
}

// The generator's rule gives, from seed 1, the well-known sequence of the
// classic C library rand(): 41, 18467, 6334, 26500, 19169, ...
TEST(RandomGenerator, ReproducesTheLinearCongruentialSequence) {
    seedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(nextRandom(), e);
    seedRandom(1);
    EXPECT_DOUBLE_EQ(nextUniform(), 41.0 / 32767.0);
}

}  // namespace
}  // namespace tarnwick
