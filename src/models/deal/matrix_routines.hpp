#pragma once
// Small dense vectors and matrices for the deal node models, and the few
// routines on them: elimination, products, sums and the log-determinant.
//
// A matrix keeps its rows one after another in one block, so resizing it to
// a shape it had before reuses its storage. Every routine writes into an
// output argument; none allocates when the output already has the capacity.

#include <cstddef>
#include <vector>

namespace tarnwick {

using Vector = std::vector<double>;

class Matrix {
public:
    Matrix() = default;
    Matrix(size_t rows, size_t cols, double fill = 0.0) { assign(rows, cols, fill); }

    // Reshapes the matrix and sets every entry to fill.
    void assign(size_t rows, size_t cols, double fill = 0.0) {
        rows_ = rows;
        cols_ = cols;
        values_.assign(rows * cols, fill);
    }
    void setIdentity(size_t n);

    size_t rows() const { return rows_; }
    size_t cols() const { return cols_; }
    bool empty() const { return rows_ == 0; }

    double& operator()(size_t r, size_t c) { return values_[r * cols_ + c]; }
    double operator()(size_t r, size_t c) const { return values_[r * cols_ + c]; }
    double* row(size_t r) { return values_.data() + r * cols_; }
    const double* row(size_t r) const { return values_.data() + r * cols_; }
    double* data() { return values_.data(); }
    const double* data() const { return values_.data(); }

    bool operator==(const Matrix& o) const { return rows_ == o.rows_ && cols_ == o.cols_ && values_ == o.values_; }

private:
    size_t rows_ = 0, cols_ = 0;
    std::vector<double> values_;
};

// Gauss-Jordan elimination of the square matrix a in row order without
// pivoting, applying the same row operations to b (a.rows() rows), so that b
// becomes a^-1 b; a is destroyed. With b the identity, b becomes the inverse.
// A zero pivot is divided by as it is: a singular a gives non-finite entries.
void invertInto(Matrix& a, Matrix& b);
// The same with a single right-hand side.
void invertInto(Matrix& a, Vector& b);

// out = m v.
void multiplyMatrixVector(const Matrix& m, const Vector& v, Vector& out);
// out = v^T m.
void multiplyVectorMatrix(const Vector& v, const Matrix& m, Vector& out);
// out = m m^T: entry (a, b) is the dot product of rows a and b.
void gramOfRows(const Matrix& m, Matrix& out);
// out = a + b (same shapes).
void addMatrices(const Matrix& a, const Matrix& b, Matrix& out);
// out = a - b (same lengths).
void subtractVectors(const Vector& a, const Vector& b, Vector& out);
// to = from.
void copyMatrix(const Matrix& from, Matrix& to);
// a . b over the first n entries.
double dot(const double* a, const double* b, size_t n);

// ln det of a symmetric positive definite matrix by Cholesky factorisation
// of its lower triangle (work receives the factor). NaN when a pivot is not
// positive or not finite.
double logDeterminantSpd(const Matrix& a, Matrix& work);

}  // namespace tarnwick
