#pragma once
// Text helpers shared by every subsystem: numbers written the way a default
// C++ stream writes them, and piecewise message assembly.

#include <bit>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tarnwick {

// Appends x as a default-formatted stream writes it: general format with six
// significant digits ("%.6g"), so 0.1, 1e-05, 123457, 1.23457e+06, inf, nan.
void appendNumber(std::string& out, double x);

template <std::integral T>
void appendNumber(std::string& out, T x) {
    if constexpr (std::is_same_v<T, bool>) {
        out.push_back(x ? '1' : '0');
    } else {
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, x);
        out.append(buf, r.ptr);
    }
}

inline std::string formatNumber(double x) {
    std::string s;
    appendNumber(s, x);
    return s;
}

namespace detail {
inline void appendPiece(std::string& out, std::string_view s) { out.append(s); }
inline void appendPiece(std::string& out, const char* s) { out.append(s); }
inline void appendPiece(std::string& out, const std::string& s) { out.append(s); }
inline void appendPiece(std::string& out, char c) { out.push_back(c); }
inline void appendPiece(std::string& out, float x) { appendNumber(out, static_cast<double>(x)); }
inline void appendPiece(std::string& out, double x) { appendNumber(out, x); }
template <std::integral T>
    requires(!std::is_same_v<T, char>)
inline void appendPiece(std::string& out, T x) { appendNumber(out, x); }
}  // namespace detail

// Concatenates texts and numbers: cat("Total: ", 3, " (", 0.5, ")").
template <class... Args>
std::string cat(const Args&... args) {
    std::string out;
    (detail::appendPiece(out, args), ...);
    return out;
}

// Cuts text at every separator, drops empty fields and fields that are a
// single carriage return, line feed or tab, removes one trailing carriage
// return from each field and trims spaces and tabs from both ends.
std::vector<std::string> splitFields(std::string_view text, char separator);

// The exact parse of a plain decimal at the start of [p, last): an optional
// minus, digits with at most one point, at least one digit, at most 15
// significant digits and at most 22 after the point. The digits form an
// integer below 2^53 and the power of ten is exact, so one division gives the
// correctly rounded value. Returns the end of the decimal, or null (value left
// alone) when there is none or it needs the full parser.
inline const char* parsePlainDecimalPrefix(const char* p, const char* last, double& value) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < last && *p == '-';
    p += negative;
    const char* const first = p;
    auto isDigit = [](char c) { return static_cast<unsigned>(c - '0') < 10u; };
    // The digits accumulate without a check per digit: the mantissa can only
    // wrap with more than 19 significant digits, and those are refused below.
    uint64_t mantissa = 0;
    while (p < last && isDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
    size_t digits = static_cast<size_t>(p - first);
    size_t fraction = 0;
    if (p < last && *p == '.') {
        const char* const point = ++p;
        while (p < last && isDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p++ - '0');
        fraction = static_cast<size_t>(p - point);
        digits += fraction;
    }
    if (digits == 0 || fraction > 22) return nullptr;
    if (digits > 15) {
        // Leading zeros are no significant digits.
        size_t zeros = 0;
        for (const char* q = first; q < p && (*q == '0' || *q == '.'); ++q) zeros += *q == '0';
        if (digits - zeros > 15) return nullptr;
    }
    // The mantissa is below 10^15, so the signed conversion is exact; the sign
    // is set without a branch, as random signs would mispredict it half the time.
    const double v = static_cast<double>(static_cast<int64_t>(mantissa)) / kPowers[fraction];
    value = std::bit_cast<double>(std::bit_cast<uint64_t>(v) | (uint64_t{negative} << 63));
    return p;
}

// The same for the whole text: false unless all of it is such a decimal.
inline bool parsePlainDecimal(std::string_view text, double& value) {
    const char* last = text.data() + text.size();
    double v = 0;
    if (parsePlainDecimalPrefix(text.data(), last, v) != last) return false;
    value = v;
    return true;
}

// Any other number: a leading plus, exponents, more digits.
bool parseWholeNumberInFull(std::string_view text, double& value);

// Whole-token number parse: true when all of text is one decimal number
// (optional sign, digits, point, exponent). inf, nan and hex are not numbers;
// a number too small for a double (1e-400) is one, with the C library's value
// (0 or a denormal), while one too large is not.
inline bool parseWholeNumber(std::string_view text, double& value) {
    return parsePlainDecimal(text, value) || parseWholeNumberInFull(text, value);
}

// Whole-token integer parse: an optional sign and decimal digits, within the
// range of long long.
bool parseWholeInteger(std::string_view text, long long& value);

}  // namespace tarnwick
