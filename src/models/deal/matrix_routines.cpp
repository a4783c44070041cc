/*
 * Carries out the dense linear algebra on row-major blocks, with inversion handed to gaussJordan
 * and most products built on dot. Shapes are not checked, so callers must pass operands that fit.
 * multiplyVectorMatrix, gramOfRows and addMatrices clear their output before reading the operands,
 * so the output must be a separate object.
 */
#include "models/deal/matrix_routines.hpp"

#include <cmath>
#include <limits>

#include "stats/gauss_jordan.hpp"

namespace tarnwick {

void Matrix::setIdentity(size_t n) {
    assign(n, n, 0.0);
    for (size_t i = 0; i < n; ++i) (*this)(i, i) = 1.0;
}

void invertInto(Matrix& a, Matrix& b) { gaussJordan(a.data(), a.rows(), b.data(), b.cols()); }

void invertInto(Matrix& a, Vector& b) { gaussJordan(a.data(), a.rows(), b.data(), 1); }

double dot(const double* a, const double* b, size_t n) {
    double s = 0;
    for (size_t i = 0; i < n; ++i) s += a[i] * b[i];
    return s;
}

void multiplyMatrixVector(const Matrix& m, const Vector& v, Vector& out) {
    out.resize(m.rows());
    for (size_t r = 0; r < m.rows(); ++r) out[r] = dot(m.row(r), v.data(), m.cols());
}

void multiplyVectorMatrix(const Vector& v, const Matrix& m, Vector& out) {
    out.assign(m.cols(), 0.0);
    for (size_t c = 0; c < m.cols(); ++c) {
        double s = 0;
        for (size_t r = 0; r < m.rows(); ++r) s += v[r] * m(r, c);
        out[c] = s;
    }
}

void gramOfRows(const Matrix& m, Matrix& out) {
    out.assign(m.rows(), m.rows());
    for (size_t a = 0; a < m.rows(); ++a)
        for (size_t b = 0; b < m.rows(); ++b) out(a, b) = dot(m.row(a), m.row(b), m.cols());
}

void addMatrices(const Matrix& a, const Matrix& b, Matrix& out) {
    out.assign(a.rows(), a.cols());
    const size_t n = a.rows() * a.cols();
    for (size_t i = 0; i < n; ++i) out.data()[i] = a.data()[i] + b.data()[i];
}

void subtractVectors(const Vector& a, const Vector& b, Vector& out) {
    out.resize(a.size());
    for (size_t i = 0; i < a.size(); ++i) out[i] = a[i] - b[i];
}

void copyMatrix(const Matrix& from, Matrix& to) {
    // Without this test a self-copy would be wiped by assign before its values were read.
    if (&from == &to) return;
    to.assign(from.rows(), from.cols());
    const size_t n = from.rows() * from.cols();
    for (size_t i = 0; i < n; ++i) to.data()[i] = from.data()[i];
}

// Only the lower triangle of a is read, and the entries of work above the diagonal stay 0. For
// rows (4, 2) and (2, 3) the pivots are 4 and 3 - 1 * 1 = 2, giving ln 8, the log of 4 * 3 - 2 *
// 2.
double logDeterminantSpd(const Matrix& a, Matrix& work) {
    const size_t n = a.rows();
    work.assign(n, n);
    double logDet = 0;
    for (size_t j = 0; j < n; ++j) {
        double d = a(j, j);
        for (size_t k = 0; k < j; ++k) d -= work(j, k) * work(j, k);
        // Written as !(d > 0) so that a NaN pivot is caught too, which d <= 0 would let through.
        if (!(d > 0) || !std::isfinite(d)) return std::numeric_limits<double>::quiet_NaN();
        const double root = std::sqrt(d);
        work(j, j) = root;
        // The determinant is the product of the squared diagonal roots, that is of the pivots d,
        // so their logs add up to it without overflow.
        logDet += std::log(d);
        for (size_t i = j + 1; i < n; ++i) {
            double s = a(i, j);
            for (size_t k = 0; k < j; ++k) s -= work(i, k) * work(j, k);
            work(i, j) = s / root;
        }
    }
    return logDet;
}

}  // namespace tarnwick
