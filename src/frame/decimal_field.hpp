#pragma once
// The exact parse of a whole field that is a plain decimal, done on the 16
// bytes that end the field at once.
//
// Contract: the field [first, last) is not empty, and the 16 bytes before
// `last` are readable memory (those before `first` may hold anything).
// True when all of the field is an optional
// minus, then digits with at most one point, at least one digit and at most
// 16 characters after the minus, making an integer of at most 2^53; `value`
// is then the correctly rounded double, the one std::from_chars and strtod
// give, bit for bit, -0 included: that integer and its power of ten (at
// most 10^15) are exact doubles, so one division rounds correctly. False,
// with `value` left alone, for anything else (exponents, a plus, words,
// longer numbers, more digits), which the general parser then reads.
//
// The parse comes in two halves, so that a reader can read the digits of
// many fields before it divides: `scanDecimalField` checks the field and
// gives its digits as an integer and a scale, `decimalValue` makes the
// double of them. On x86-64 the field is checked and its digits combined in
// one vector register, without a branch on its characters; elsewhere the
// same check runs a character at a time.

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tarnwick {

inline constexpr size_t kDecimalFieldReach = 16;

// The divisors by scale: 10^k for a positive field, -10^k for a negative one
// (so that a negative zero stays one).
inline constexpr double kDecimalScales[32] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10,  1e11,  1e12,  1e13,  1e14,  1e15,
    -1e0, -1e1, -1e2, -1e3, -1e4, -1e5, -1e6, -1e7, -1e8, -1e9, -1e10, -1e11, -1e12, -1e13, -1e14, -1e15};

// The value of a field scanned: the integer (at most 2^53) over its divisor.
inline double decimalValue(uint64_t mantissa, unsigned scale) {
    return static_cast<double>(static_cast<int64_t>(mantissa)) / kDecimalScales[scale];
}

// The same check a character at a time, for machines without the vector
// parse.
inline bool scanDecimalFieldByCharacter(const char* first, const char* last, uint64_t& mantissa, unsigned& scale) {
    const bool negative = *first == '-';
    const char* p = first + negative;
    const size_t length = static_cast<size_t>(last - p);
    if (length - 1 >= 16) return false;
    uint64_t digits = 0;
    const char* point = nullptr;
    for (; p < last; ++p) {
        if (*p == '.') {
            if (point) return false;
            point = p;
        } else if (static_cast<unsigned>(*p - '0') < 10) {
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
        } else {
            return false;
        }
    }
    if (length == (point != nullptr) || digits > (uint64_t{1} << 53)) return false;
    mantissa = digits;
    scale = (point ? static_cast<unsigned>(last - point - 1) : 0) + 16 * negative;
    return true;
}

#if defined(__SSE2__) && defined(__x86_64__)

[[gnu::always_inline]] inline bool scanDecimalField(const char* first, const char* last, uint64_t& mantissa,
                                                  unsigned& scale) {
    // 16 clear bytes then 16 set ones: 16 bytes read from kRamp + k have
    // their last 16 - k set.
    alignas(16) static constexpr unsigned char kRamp[32] = {
        0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const bool negative = *first == '-';
    const size_t length = static_cast<size_t>(last - first) - negative;
    if (length - 1 >= 16) return false;   // none, or too long
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last - 16));
    const __m128i inField = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRamp + length));
    // Digits become 0 to 9; the bytes before the field, 0 too.
    const __m128i x = _mm_and_si128(_mm_xor_si128(text, _mm_set1_epi8('0')), inField);
    const unsigned field = static_cast<unsigned>(_mm_movemask_epi8(inField));
    const unsigned digit = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(x, _mm_set1_epi8(9)), _mm_setzero_si128())));
    const unsigned point = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(text, _mm_set1_epi8('.')))) & field;
    // Every byte a digit but for at most one point, and a digit at least.
    if ((((~digit & 0xFFFFu) != point) | ((point & (point - 1)) != 0) | (length == (point != 0))) != 0) return false;
    // The digits before the point move up one byte over it.
    const unsigned cut = point ? static_cast<unsigned>(std::countr_zero(point)) + 1 : 0;
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRamp + 16 - cut));
    const __m128i d = _mm_or_si128(_mm_and_si128(x, after), _mm_andnot_si128(after, _mm_slli_si128(x, 1)));
    // Sixteen digits, the first the most significant: pairs, fours, eights.
    const __m128i pairs = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(d, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(10)),
                                        _mm_srli_epi16(d, 8));
    const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));   // 100, 1
    const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));   // 10000, 1
    const uint64_t halves = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
    const uint64_t digits = (halves & 0xFFFFFFFFu) * 100000000u + (halves >> 32);
    if (digits > (uint64_t{1} << 53)) return false;
    mantissa = digits;
    scale = (point ? 16 - cut : 0) + 16 * negative;
    return true;
}

#else

inline bool scanDecimalField(const char* first, const char* last, uint64_t& mantissa, unsigned& scale) {
    return scanDecimalFieldByCharacter(first, last, mantissa, scale);
}

#endif

[[gnu::always_inline]] inline bool parseDecimalField(const char* first, const char* last, double& value) {
    uint64_t mantissa;
    unsigned scale;
    if (!scanDecimalField(first, last, mantissa, scale)) return false;
    value = decimalValue(mantissa, scale);
    return true;
}

}  // namespace tarnwick
