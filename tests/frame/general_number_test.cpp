// The fast general-format writer against a default std::ostringstream, the
// format it must reproduce character for character: edge values, then large
// randomized sets of the kinds of doubles that reach it.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "frame/general_number.hpp"

namespace tarnwick {
namespace {

std::string streamed(double x) {
    std::ostringstream out;
    out << x;
    return out.str();
}

std::string written(double x) {
    char room[kGeneralNumberRoom];
    return std::string(room, writeGeneralNumber(room, x));
}

// Checks both signs of x and its two neighbouring doubles; returns the
// number of mismatches, reporting the first few.
int mismatches(double x, int& reported) {
    int bad = 0;
    for (double v : {x, -x, std::nextafter(x, 0.0), std::nextafter(x, std::numeric_limits<double>::infinity())}) {
        const std::string expected = streamed(v), got = written(v);
        if (got != expected) {
            ++bad;
            if (reported++ < 10) ADD_FAILURE() << "value " << std::hexfloat << v << ": wrote " << got << ", stream wrote " << expected;
        }
    }
    return bad;
}

TEST(GeneralNumber, EdgeValuesAsTheStreamWritesThem) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The literal texts are those of "%g" with six significant digits.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {1.0, "1"},
        {-7.0, "-7"},
        {9.0, "9"},
        {9.5, "9.5"},
        {10.0, "10"},
        {12.5, "12.5"},
        {1234.5, "1234.5"},
        {100000.0, "100000"},
        {999999.0, "999999"},
        {-999999.0, "-999999"},
        {1e6, "1e+06"},
        {999999.5, "1e+06"},         // exact tie, rounds to even
        {999998.5, "999998"},        // exact tie, rounds to even
        {123456.5, "123456"},
        {123457.5, "123458"},
        {2147483648.0, "2.14748e+09"},
        {0.1, "0.1"},
        {0.5, "0.5"},
        {1.0 / 3, "0.333333"},
        {2.0 / 3, "0.666667"},
        {3.14159265, "3.14159"},
        {9.9999949, "9.99999"},
        {9.9999951, "10"},
        {0.30000000000000004, "0.3"},
        {0.001, "0.001"},
        {0.0001, "0.0001"},
        {9.999995e-05, "0.0001"},   // just above the tie
        {0.00012345678, "0.000123457"},
        {0.000099999951, "0.0001"},
        {0.00001, "1e-05"},
        {1.2345e-5, "1.2345e-05"},
        {9.999994e-06, "9.99999e-06"},
        {9.9999951e-06, "1e-05"},
        {-2.5e-7, "-2.5e-07"},
        {1.5e-17, "1.5e-17"},
        {1e-18, "1e-18"},
        {123456789012.0, "1.23457e+11"},
        {1e16, "1e+16"},
        {1e22, "1e+22"},
        {9.99999e27, "9.99999e+27"},
        {1e28, "1e+28"},
        {1e100, "1e+100"},
        {1e-100, "1e-100"},
        {-1.7976931348623157e308, "-1.79769e+308"},
        {2.2250738585072014e-308, "2.22507e-308"},   // smallest normal
        {1e-310, "1e-310"},                          // subnormal
        {4.9406564584124654e-324, "4.94066e-324"},   // smallest subnormal
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto& [x, text] : cases) {
        EXPECT_EQ(streamed(x), text) << "the reference itself";
        EXPECT_EQ(written(x), text);
    }
    EXPECT_EQ(written(std::nan("")), streamed(std::nan("")));
    EXPECT_EQ(written(-std::nan("")), streamed(-std::nan("")));

    // Either side of every power of ten, and of the values that round up to one.
    int reported = 0, bad = 0;
    for (int k = -325; k <= 308; ++k) {
        const double p = std::pow(10.0, k);
        for (double x : {p, 9.999995 * p, 9.99999499999 * p, 9.99999500001 * p, 0.5 * p, 1.5 * p, 5.5 * p})
            bad += mismatches(x, reported);
    }
    EXPECT_EQ(bad, 0);
}

// Randomized sets of each kind: all bit patterns (every exponent, NaNs and
// subnormals), data-like values around 1 at every scale, and short decimals
// (ties and near-ties of the sixth digit) with their neighbours.
TEST(GeneralNumber, RandomizedValuesAsTheStreamWritesThem) {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::normal_distribution<double> normal(0.5, 2.0);
    const std::pair<const char*, std::function<double()>> sets[] = {
        {"bit patterns", [&] { return std::bit_cast<double>(rng()); }},
        {"normal data", [&] { return normal(rng); }},
        {"every scale", [&] { return unit(rng) * std::pow(10.0, static_cast<int>(rng() % 70) - 35); }},
        {"short decimals",
         [&] { return static_cast<double>(rng() % 10000000) * std::pow(10.0, static_cast<int>(rng() % 50) - 31); }},
        {"whole numbers", [&] { return static_cast<double>(static_cast<int64_t>(rng() % 4000000) - 2000000); }},
    };
    for (const auto& [name, draw] : sets) {
        int reported = 0, bad = 0;
        for (int i = 0; i < 40000; ++i) bad += mismatches(draw(), reported);
        EXPECT_EQ(bad, 0) << name;
    }
}

}  // namespace
}  // namespace tarnwick
