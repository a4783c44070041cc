// Approximate level sums: the matrix of every configuration and level
// handed to the bound is within its stated error of the exact sums (worked
// out here in long double, whose own error is added to the allowance), with
// reaches above the exact sums of squares, for each number of covariates
// and levels (3 levels taking the third from the configuration's totals),
// with codes that match no level, configurations without positions and data
// that make float roundings pile up; and data out of the range floats keep
// relative are refused.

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
        ASSERT_TRUE(rows.build(c.n, y.data(), columns, at, offsets, slots)) << label;
        std::vector<std::vector<uint32_t>> counts(kCandidates, std::vector<uint32_t>((slots + 1) * 4, 0));
        std::vector<const uint32_t*> countsOf;
        for (size_t m = 0; m < kCandidates; ++m) {
            for (uint64_t b = 1; b <= slots; ++b)
                for (size_t p = offsets[b]; p < offsets[b + 1]; ++p)
                    if (codes[m][p] != 0) ++counts[m][b * 4 + codes[m][p] - 1];
            countsOf.push_back(counts[m].data());
        }
        const size_t length = ApproximateLevelRows::sumsLength(c.k, c.levels);
        const size_t terms = 2 + 2 * c.k + c.k * (c.k + 1) / 2, dim = c.k + 2;
        ASSERT_GE(length, terms * c.levels) << label;
        std::vector<double> sums(kCandidates * (slots + 1) * length, std::nan(""));
        rows.sums(offsets.data(), slots, c.levels, level.data(), countsOf.data(), kCandidates, sums.data());
        // Each term's place in the matrix over (1, x_1 .. x_k, y).
        std::vector<std::pair<size_t, size_t>> place(terms);
        place[0] = {0, dim - 1};
        place[terms - 1] = {dim - 1, dim - 1};
        for (size_t j = 0, q = 1 + 2 * c.k; j < c.k; ++j) {
            place[1 + j] = {0, j + 1};
            place[1 + c.k + j] = {j + 1, dim - 1};
            for (size_t l2 = j; l2 < c.k; ++l2) place[q++] = {j + 1, l2 + 1};
        }
        for (size_t m = 0; m < kCandidates; ++m)
            for (uint64_t b = 1; b <= slots; ++b) {
                const size_t positions = offsets[b + 1] - offsets[b];
                if (positions == 0) continue;
                for (unsigned l = 1; l <= c.levels; ++l) {
                    const std::string where = label + " candidate " + std::to_string(m) + " configuration " +
                                           std::to_string(b) + " level " + std::to_string(l);
                    const double n = counts[m][b * 4 + l - 1];
                    std::vector<long double> exact(terms, 0);
                    for (size_t p = offsets[b]; p < offsets[b + 1]; ++p)
                        if (codes[m][p] == l)
                            for (size_t t = 0; t < terms; ++t) exact[t] += termOf(t, c.k, x, y, at[p]);
                    std::vector<double> gram(dim * dim, std::nan("")), reach(dim, std::nan(""));
                    const double epsilon = rows.boundInputs(sums.data() + (m * (slots + 1) + b) * length, b, c.levels,
                                                            l, n, gram.data(), reach.data());
                    EXPECT_LT(epsilon, 1e-4) << where;
                    EXPECT_EQ(gram[0], n) << where;
                    EXPECT_GE(reach[0], n) << where;
                    // The reaches bound the exact sums of squares; every entry is
                    // within epsilon sqrt(R_j R_l) of the exact sum (the long
                    // double sums' own error, under 1e-15 sqrt(R_j R_l), allowed
                    // for), both triangles filled.
                    for (size_t t = 0; t < terms; ++t) {
                        const auto [j, l2] = place[t];
                        if (j == l2) {
                            EXPECT_GE(reach[j], exact[t]) << where << " term " << t;
                        }
                        const long double allowance =
                            (epsilon + 1e-15L) * std::sqrt(static_cast<long double>(reach[j]) * reach[l2]);
                        EXPECT_LE(std::fabs(gram[j * dim + l2] - exact[t]), allowance) << where << " term " << t;
                        EXPECT_EQ(gram[j * dim + l2], gram[l2 * dim + j]) << where << " term " << t;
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
            EXPECT_FALSE(rows.build(y.size(), y.data(), {x.data()}, {}, {0, 0, 5}, 1)) << bad << " in column " << column;
            EXPECT_FALSE(rows.built());
        }
    }
    ApproximateLevelRows rows;
    EXPECT_TRUE(rows.build(fine.size(), fine.data(), {fine.data()}, {}, {0, 0, 5}, 1));
    EXPECT_TRUE(rows.built());
}

}  // namespace
}  // namespace tarnwick
