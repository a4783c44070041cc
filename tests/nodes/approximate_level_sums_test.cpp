// Approximate level sums: every sum of every configuration and level lies
// within the stated error of the exact sum (worked out here in long double,
// whose own error is added to the allowance), for each number of covariates
// and levels, with codes that match no level, configurations without
// positions and data that make float roundings pile up; the matrix handed
// to the bound holds those sums with reaches above the exact sums of
// squares; and data out of the range floats keep relative are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "nodes/approximate_level_sums.hpp"

namespace tarnwick {
namespace {

struct Case {
    size_t k;
    unsigned levels;
    size_t n;
    bool piledUp;   // every value 1 + 2^-20: each float addition rounds the same way
};

// Term t of position i in the order of the sums: y, x_j, x_j y, x_j x_l (l >= j), y y.
long double termOf(size_t t, size_t k, const std::vector<std::vector<double>>& x, const std::vector<double>& y,
                   size_t i) {
    if (t == 0) return y[i];
    if (t <= k) return x[t - 1][i];
    if (t <= 2 * k) return static_cast<long double>(x[t - 1 - k][i]) * y[i];
    size_t q = 2 * k + 1;
    for (size_t j = 0; j < k; ++j)
        for (size_t l = j; l < k; ++l, ++q)
            if (q == t) return static_cast<long double>(x[j][i]) * x[l][i];
    return static_cast<long double>(y[i]) * y[i];
}

TEST(ApproximateLevelSums, EverySumIsWithinItsErrorOfTheExactSum) {
    const std::vector<Case> cases = {
        {0, 2, 7, false},   {0, 3, 1000, false}, {0, 4, 333, false}, {1, 2, 100, false}, {1, 3, 2000, false},
        {1, 4, 65, false},  {2, 3, 2000, false}, {2, 4, 129, false}, {3, 3, 500, false}, {3, 4, 96, false},
        {1, 3, 3000, true}, {3, 2, 40, true},
    };
    std::mt19937_64 rng(5);
    for (const Case& c : cases) {
        const std::string label = "k " + std::to_string(c.k) + " levels " + std::to_string(c.levels) + " n " +
                                  std::to_string(c.n) + (c.piledUp ? " piled up" : "");
        std::normal_distribution<double> normal(1.5, 2.0);
        auto value = [&] { return c.piledUp ? 1 + 0x1p-20 : normal(rng); };
        std::vector<double> y(c.n);
        std::vector<std::vector<double>> x(c.k, std::vector<double>(c.n));
        for (size_t i = 0; i < c.n; ++i) {
            y[i] = value();
            for (auto& column : x) column[i] = value();
        }
        // Positions: individuals reversed; 3 configurations, the second empty.
        std::vector<uint32_t> at(c.n);
        for (size_t p = 0; p < c.n; ++p) at[p] = static_cast<uint32_t>(c.n - 1 - p);
        const uint64_t slots = 3;
        const std::vector<uint32_t> offsets = {0, 0, static_cast<uint32_t>(c.n / 3), static_cast<uint32_t>(c.n / 3),
                                               static_cast<uint32_t>(c.n)};
        // Five candidates, codes 0 .. levels (0 matching none, one in ten).
        constexpr size_t kCandidates = 5;
        std::vector<std::vector<uint8_t>> codes(kCandidates, std::vector<uint8_t>(c.n));
        std::vector<const uint8_t*> level;
        for (auto& candidate : codes) {
            for (uint8_t& code : candidate) code = rng() % 10 == 0 ? 0 : static_cast<uint8_t>(1 + rng() % c.levels);
            level.push_back(candidate.data());
        }
        std::vector<const double*> columns;
        for (const auto& column : x) columns.push_back(column.data());
        ApproximateLevelRows rows;
        ASSERT_TRUE(rows.build(c.n, y.data(), columns, at)) << label;
        const size_t length = ApproximateLevelRows::sumsLength(c.k, c.levels);
        const size_t terms = 2 + 2 * c.k + c.k * (c.k + 1) / 2;
        ASSERT_GE(length, terms * c.levels) << label;
        std::vector<double> sums(kCandidates * (slots + 1) * length, std::nan(""));
        rows.sums(offsets.data(), slots, c.levels, level.data(), kCandidates, sums.data());
        for (size_t m = 0; m < kCandidates; ++m)
            for (uint64_t b = 1; b <= slots; ++b) {
                const size_t positions = offsets[b + 1] - offsets[b];
                if (positions == 0) continue;
                const double epsilon = ApproximateLevelRows::errorOf(positions);
                EXPECT_LT(epsilon, 1e-5) << label;
                for (unsigned l = 1; l <= c.levels; ++l) {
                    const double* s = sums.data() + (m * (slots + 1) + b) * length + (l - 1) * terms;
                    double n = 0;
                    std::vector<long double> exact(terms, 0), absolute(terms, 0);
                    for (size_t p = offsets[b]; p < offsets[b + 1]; ++p) {
                        if (codes[m][p] != l) continue;
                        ++n;
                        for (size_t t = 0; t < terms; ++t) {
                            const long double term = termOf(t, c.k, x, y, at[p]);
                            exact[t] += term;
                            absolute[t] += std::fabs(term);
                        }
                    }
                    for (size_t t = 0; t < terms; ++t) {
                        const long double allowance = (epsilon + 1e-17L * positions) * absolute[t];
                        EXPECT_LE(std::fabs(s[t] - exact[t]), allowance)
                            << label << " candidate " << m << " configuration " << b << " level " << l << " term " << t;
                    }
                    // The matrix over (1, x, y), and reaches above the exact sums of squares.
                    const size_t dim = c.k + 2;
                    std::vector<double> gram(dim * dim), reach(dim);
                    ApproximateLevelRows::gramOf(sums.data() + (m * (slots + 1) + b) * length, c.k, l, n, epsilon,
                                                 gram.data(), reach.data());
                    EXPECT_EQ(gram[0], n) << label;
                    EXPECT_EQ(reach[0], n) << label;
                    EXPECT_EQ(gram[dim - 1], s[0]) << label;
                    EXPECT_EQ(gram[(dim - 1) * dim], s[0]) << label;
                    EXPECT_EQ(gram[dim * dim - 1], s[terms - 1]) << label;
                    EXPECT_GE(reach[dim - 1], exact[terms - 1]) << label;
                    size_t q = 1 + 2 * c.k;
                    for (size_t j = 0; j < c.k; ++j) {
                        EXPECT_EQ(gram[j + 1], s[1 + j]) << label;
                        EXPECT_EQ(gram[(j + 1) * dim + dim - 1], s[1 + c.k + j]) << label;
                        EXPECT_GE(reach[j + 1], exact[q]) << label << " column " << j;
                        for (size_t l2 = j; l2 < c.k; ++l2, ++q) {
                            EXPECT_EQ(gram[(j + 1) * dim + l2 + 1], s[q]) << label;
                            EXPECT_EQ(gram[(l2 + 1) * dim + j + 1], s[q]) << label;
                        }
                    }
                }
            }
    }
}

TEST(ApproximateLevelSums, DataOutOfTheRangeOfRelativeRoundingAreRefused) {
    const std::vector<double> fine = {0.0, -3.5, 0x1p-40, -0x1p40, 12.25};
    for (double bad : {0x1p-41, 0x1p41, -1e300, std::nan(""), HUGE_VAL, 1e-320}) {
        for (int column = 0; column < 2; ++column) {
            std::vector<double> y = fine, x = fine;
            (column == 0 ? y : x)[3] = bad;
            ApproximateLevelRows rows;
            EXPECT_FALSE(rows.build(y.size(), y.data(), {x.data()}, {})) << bad << " in column " << column;
            EXPECT_FALSE(rows.built());
        }
    }
    ApproximateLevelRows rows;
    EXPECT_TRUE(rows.build(fine.size(), fine.data(), {fine.data()}, {}));
    EXPECT_TRUE(rows.built());
}

}  // namespace
}  // namespace tarnwick
