// The small matrix routines of the deal models.

#include <gtest/gtest.h>

#include <cmath>

#include "models/deal/matrix_routines.hpp"

namespace tarnwick {
namespace {

// The column count comes from the first row, so there must be at least one row, and every row
// should have that length.
Matrix fromRows(std::initializer_list<std::initializer_list<double>> rows) {
    Matrix m(rows.size(), rows.begin()->size());
    size_t r = 0;
    for (const auto& row : rows) {
        size_t c = 0;
        for (double v : row) m(r, c++) = v;
        ++r;
    }
    return m;
}

TEST(DealMatrix, InvertIntoGivesTheInverseAndSolves) {
    // [[4, 2, 0], [2, 3, 1], [0, 1, 2]] has determinant 12 and inverse
    // (1/12) [[5, -4, 2], [-4, 8, -4], [2, -4, 8]] (the adjugate over 12).
    const Matrix a = fromRows({{4, 2, 0}, {2, 3, 1}, {0, 1, 2}});
    // The call gets a copy, and work is filled from a again before the second solve, so neither
    // depends on what elimination leaves behind.
    Matrix work = a, inverse;
    inverse.setIdentity(3);
    invertInto(work, inverse);
    const double expected[3][3] = {{5 / 12.0, -4 / 12.0, 2 / 12.0}, {-4 / 12.0, 8 / 12.0, -4 / 12.0}, {2 / 12.0, -4 / 12.0, 8 / 12.0}};
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(inverse(r, c), expected[r][c], 1e-15);

    // With a vector as right-hand side, the solution replaces b in place; row 2, for example,
    // reads 3 * 1 + 1 * 2 = 5.
    work = a;
    Vector b = {2, 5, 5};   // a (0, 1, 2)^T
    invertInto(work, b);
    EXPECT_NEAR(b[0], 0.0, 1e-14);
    EXPECT_NEAR(b[1], 1.0, 1e-14);
    EXPECT_NEAR(b[2], 2.0, 1e-14);
}

TEST(DealMatrix, NoPivotingMeansAZeroLeadingEntryIsNotFinite) {
    // Invertible, but the first pivot is 0: the elimination divides by it.
    Matrix a = fromRows({{0, 1}, {1, 0}});
    Matrix b;
    b.setIdentity(2);
    invertInto(a, b);
    // One entry that is infinite or NaN is enough; which one it is stays open.
    EXPECT_FALSE(std::isfinite(b(0, 0)) && std::isfinite(b(0, 1)) && std::isfinite(b(1, 0)) && std::isfinite(b(1, 1)));
}

TEST(DealMatrix, ProductsSumsAndCopies) {
    const Matrix m = fromRows({{1, 2, 3}, {4, 5, 6}});
    Vector out;
    // The same out takes results of length 2, then 3, then 2, so each routine has to set its size.
    multiplyMatrixVector(m, {1, 0, -1}, out);
    EXPECT_EQ(out, (Vector{-2, -2}));
    multiplyVectorMatrix({1, -1}, m, out);
    EXPECT_EQ(out, (Vector{-3, -3, -3}));
    Matrix g;
    // Products of row pairs give a 2 x 2 result: 1 + 4 + 9 = 14, 4 + 10 + 18 = 32, 16 + 25 + 36 =
    // 77.
    gramOfRows(m, g);
    EXPECT_EQ(g, fromRows({{14, 32}, {32, 77}}));
    Matrix sum;
    addMatrices(m, m, sum);
    EXPECT_EQ(sum, fromRows({{2, 4, 6}, {8, 10, 12}}));
    subtractVectors({5, 3}, {1, 4}, out);
    EXPECT_EQ(out, (Vector{4, -1}));
    Matrix copy;
    copyMatrix(m, copy);
    EXPECT_EQ(copy, m);
}

TEST(DealMatrix, LogDeterminantOfPositiveDefiniteMatrices) {
    Matrix work;
    EXPECT_NEAR(logDeterminantSpd(fromRows({{4, 2, 0}, {2, 3, 1}, {0, 1, 2}}), work), std::log(12.0), 1e-14);
    EXPECT_NEAR(logDeterminantSpd(fromRows({{5, 12.5}, {12.5, 36.25}}), work), std::log(5 * 36.25 - 12.5 * 12.5), 1e-13);
    // Symmetric, but with determinant 1 - 4 = -3: the answer is NaN, not an error.
    EXPECT_TRUE(std::isnan(logDeterminantSpd(fromRows({{1, 2}, {2, 1}}), work)));
}

}  // namespace
}  // namespace tarnwick
