#pragma once
// A fast writer of doubles in the format a default std::ostream gives them
// (general format, six significant digits: 0.1, 1e-05, 123457, 1.23457e+06,
// 1e+100, -0, inf, -nan), for the writers of many numbers. Its characters
// are exactly the stream's, and appendNumber's: values whose rounding is not
// settled by the quick scaling (ties and near ties of the sixth digit), and
// values beyond its range of exponents, go through the library's exact
// formatter.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tarnwick {

// The room writeGeneralNumber needs at its destination; it writes at most
// 13 characters, but may store scratch bytes past them within this room.
inline constexpr size_t kGeneralNumberRoom = 24;

namespace detail {
char* writeGeneralNumberBeyondDigits(char* p, double x);
}

// Writes x at p, which has kGeneralNumberRoom writable bytes, and returns
// the end of what it wrote. The single digits 0 to 9 (genotype counts,
// indicators, codes: the most common values of much data) are written here
// at once. The test has no branch on the value before its one outcome: the
// bits of x are clamped to those of 9 (as the bits of positive doubles are
// ordered as their values, and those of negative ones and NaN are above), and
// x is a digit when that digit, back as a double, has the very bits of x.
inline char* writeGeneralNumber(char* p, double x) {
    const auto bits = std::bit_cast<uint64_t>(x);
    const auto digit = static_cast<unsigned>(std::bit_cast<double>(std::min(bits, std::bit_cast<uint64_t>(9.0))));
    if (std::bit_cast<uint64_t>(static_cast<double>(digit)) == bits) {
        *p = static_cast<char>('0' + digit);
        return p + 1;
    }
    return detail::writeGeneralNumberBeyondDigits(p, x);
}

}  // namespace tarnwick
