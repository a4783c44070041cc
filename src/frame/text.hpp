#pragma once
// Text helpers shared by every subsystem: numbers written the way a default
// C++ stream writes them, and piecewise message assembly.

#include <charconv>
#include <concepts>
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

// Whole-token number parse: true when all of text is one decimal number
// (optional sign, digits, point, exponent). inf, nan and hex are not numbers;
// a number too small for a double (1e-400) is one, with the C library's value
// (0 or a denormal), while one too large is not.
bool parseWholeNumber(std::string_view text, double& value);

// Whole-token integer parse: an optional sign and decimal digits, within the
// range of long long.
bool parseWholeInteger(std::string_view text, long long& value);

}  // namespace tarnwick
