#pragma once
// Gauss-Jordan elimination in row order without pivoting.
//
// A is n x n (row-major, modified in place); the same row operations are
// applied to B, n x m (row-major), which becomes A^-1 B. There is no test
// for a zero or tiny pivot: a singular system gives non-finite numbers, which
// callers see as non-finite variances and scores. The elimination order is
// part of the results and must not change.

#include <cstddef>

namespace tarnwick {

// For doubles, or for vectors of doubles (GCC's vector extension), each
// lane then solving a system of its own with the same operations.
template <class T>
inline void gaussJordanOf(T* a, size_t n, T* b, size_t m) {
    // Forward: scale each row by the reciprocal of its pivot, clear the column below it.
    for (size_t i = 0; i < n; ++i) {
        T* rowI = a + i * n;
        T* bI = b + i * m;
        const T inverse = 1.0 / rowI[i];
        for (size_t j = 0; j < n; ++j) rowI[j] *= inverse;
        for (size_t j = 0; j < m; ++j) bI[j] *= inverse;
        for (size_t r = i + 1; r < n; ++r) {
            T* rowR = a + r * n;
            T* bR = b + r * m;
            const T factor = rowR[i];
            for (size_t j = 0; j < n; ++j) rowR[j] -= factor * rowI[j];
            for (size_t j = 0; j < m; ++j) bR[j] -= factor * bI[j];
        }
    }
    // Backward: from the last row up, clear the column above each pivot.
    for (size_t i = n; i-- > 1;) {
        const T* rowI = a + i * n;
        const T* bI = b + i * m;
        for (size_t r = 0; r < i; ++r) {
            T* rowR = a + r * n;
            T* bR = b + r * m;
            const T factor = rowR[i];
            for (size_t j = 0; j < n; ++j) rowR[j] -= factor * rowI[j];
            for (size_t j = 0; j < m; ++j) bR[j] -= factor * bI[j];
        }
    }
}

inline void gaussJordan(double* a, size_t n, double* b, size_t m) { gaussJordanOf(a, n, b, m); }

}  // namespace tarnwick
