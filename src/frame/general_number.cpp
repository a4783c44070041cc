// Six significant digits are found by scaling |x| into [1e5, 1e6) with one
// multiplication or division by an exact power of ten (10^0 to 10^22 are
// exact doubles), and at most one further scaling by 0.1, so the scaled
// value is within a few ulps, under 1e-9, of the exact one. Rounding it to
// the nearest integer is then the exact rounding unless its fraction lies
// within that error of one half; those few values (exact ties among them,
// which the library rounds to even) are handed to std::to_chars, as are
// values whose exponent is out of reach of one exact power of ten.

#include "frame/general_number.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarnwick {

namespace {

constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Decimal exponents reached with one exact power: 10^(5 - e) for e >= -17,
// 10^(e - 5) for e <= 27 (a first guess below 27, as it may go up by one).
constexpr int kLowestExponent = -17;
constexpr int kHighestExponent = 27;

// A fraction this close to one half is too close to call from the scaled value.
constexpr double kTieMargin = 1e-6;

// The six digits of n < 10^6 as characters in the low six bytes of a word,
// the first digit lowest: n is cut into three pairs of digits, one to a
// 16-bit lane, and each lane into its tens and units at once ((p * 103) >>
// 10 is p / 10 for every p below 100, and stays within the lane).
inline uint64_t sixDigits(uint32_t n) {
    const uint32_t high = n / 10000, low = n % 10000;
    const uint64_t pairs = high | uint64_t{low / 100} << 16 | uint64_t{low % 100} << 32;
    const uint64_t tens = (pairs * 103) >> 10 & 0x000f000f000f;
    const uint64_t units = pairs - tens * 10;
    return (tens | units << 8) + 0x303030303030;
}

// Two digits of n < 100 as characters, the first lowest.
inline uint64_t twoDigits(unsigned n) { return (n / 10 | uint64_t{n % 10} << 8) + 0x3030; }

// '0' in each of the six low bytes.
constexpr uint64_t kSixZeros = 0x303030303030;

// Stores the eight bytes of v at p, lowest first.
inline void store8(char* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}

char* writeExact(char* p, double x) {
    return std::to_chars(p, p + kGeneralNumberRoom, x, std::chars_format::general, 6).ptr;
}

// |x| scaled by 10^(5 - e).
inline double scaled(double a, int e) { return e <= 5 ? a * kPowersOfTen[5 - e] : a / kPowersOfTen[e - 5]; }

}  // namespace

char* detail::writeGeneralNumberBeyondDigits(char* p, double x) {
    // floor(log10 a) is floor(b log10 2) or one more, for the binary
    // exponent b. Zero (here only when negative), subnormals, infinities and
    // NaN have the extreme binary exponents and take the exact path.
    const double a = std::fabs(x);
    const int b = static_cast<int>((std::bit_cast<uint64_t>(a) >> 52) & 0x7ff) - 1023;
    int e = (b * 78913) >> 18;
    if (e < kLowestExponent || e >= kHighestExponent) return writeExact(p, x);
    double s = scaled(a, e);
    const bool up = s >= 1e6;   // scaling down by 10 adds an error of an ulp or two
    e += up;
    s = up ? s * 0.1 : s;

    auto n = static_cast<uint32_t>(s);
    const double fraction = s - n;
    if (std::fabs(fraction - 0.5) < kTieMargin) return writeExact(p, x);
    n += fraction > 0.5;
    if (n == 1000000) {
        n = 100000;
        ++e;
    }

    // The six digits as characters in one word, first digit lowest, so
    // they are stored at once (and no narrow stores are read back wide);
    // then how many remain once trailing zeros are dropped.
    const uint64_t d = sixDigits(n);
    const int digits = 6 - (std::countl_zero(d - kSixZeros) - 16) / 8;

    *p = '-';
    p += std::signbit(x);
    if (e >= -4 && e < 6) {
        // Fixed notation, the same stores whichever side of 1 x lies (the
        // side is as good as random in much data): below 1, "0.000" up to
        // the first digit, then the digits, with a point stored past their
        // end; from 1 up, the digits, then the point after the whole part
        // and the fraction digits after it, both past the end when there
        // are no fraction digits.
        const int below = e >> 31;   // all ones below 1, else zero
        const int lead = (1 - e) & below;
        const int whole = (6 & below) | ((e + 1) & ~below);
        std::memcpy(p, "0.000000", 8);
        p += lead;
        store8(p, d);
        p[whole] = '.';
        store8(p + whole + 1, d >> (8 * whole));
        const int length = (digits & below) | (std::max(whole, digits + (digits > whole)) & ~below);
        return p + length;
    }
    // d.ddddde+XX: the exponent has two digits within the fast range.
    *p++ = static_cast<char>(d & 0xff);
    if (digits > 1) {
        *p++ = '.';
        store8(p, d >> 8);
        p += digits - 1;
    }
    *p++ = 'e';
    *p++ = e < 0 ? '-' : '+';
    store8(p, twoDigits(static_cast<unsigned>(e < 0 ? -e : e)));
    return p + 2;
}

}  // namespace tarnwick
