// The fast parse of a whole decimal field against the reference parsers:
// what it accepts must be exactly what strtod and std::from_chars read, bit
// for bit, and it must accept the plain decimals it promises to.

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "frame/decimal_field.hpp"

namespace tarnwick {
namespace {

// Whether the field is one the fast parse promises to take (the field is
// never empty: a reader hands out only fields of one byte or more): an optional
// minus, at most 16 characters of digits with at most one point, a digit at
// least, the digits making an integer of at most 2^53.
bool promised(const std::string& field) {
    std::string rest = field.substr(!field.empty() && field[0] == '-');
    if (rest.empty() || rest.size() > 16) return false;
    std::string digits;
    int points = 0;
    for (char c : rest) {
        if (c == '.') ++points;
        else if (c >= '0' && c <= '9') digits += c;
        else return false;
    }
    return points <= 1 && !digits.empty() && std::stoull(digits) <= (uint64_t{1} << 53);
}

struct Outcome {
    bool accepted;
    double value;
};

// The field parsed where it ends 20 bytes into a buffer whose other bytes
// are `filler`, so that what lies before the field must be ignored; by the
// vector scan (through parseDecimalField) or a character at a time.
Outcome parseInBuffer(const std::string& field, char filler, bool byCharacter) {
    std::string buffer(64 + field.size(), filler);
    std::memcpy(&buffer[20], field.data(), field.size());
    const char* first = buffer.data() + 20;
    const char* last = first + field.size();
    double v = -12345;
    if (!byCharacter) return {parseDecimalField(first, last, v), v};
    uint64_t mantissa = 0;
    unsigned scale = 0;
    if (!scanDecimalFieldByCharacter(first, last, mantissa, scale)) return {false, v};
    return {true, decimalValue(mantissa, scale)};
}

void expectExact(const std::string& field) {
    SCOPED_TRACE(field);
    char* end = nullptr;
    const double reference = std::strtod(field.c_str(), &end);
    const bool wholeNumber = !field.empty() && *end == '\0';
    for (bool byCharacter : {false, true})
        for (char filler : {'7', '.', ' ', '-'}) {
            const Outcome got = parseInBuffer(field, filler, byCharacter);
            EXPECT_EQ(got.accepted, promised(field)) << "filler " << filler << (byCharacter ? ", by character" : "");
            if (!got.accepted) {
                EXPECT_EQ(got.value, -12345) << "a refused field leaves the value alone";
                continue;
            }
            ASSERT_TRUE(wholeNumber);
            EXPECT_EQ(std::bit_cast<uint64_t>(got.value), std::bit_cast<uint64_t>(reference));
            double fromChars = 0;
            const auto r = std::from_chars(field.data(), field.data() + field.size(), fromChars);
            EXPECT_EQ(r.ptr, field.data() + field.size());
            EXPECT_EQ(std::bit_cast<uint64_t>(got.value), std::bit_cast<uint64_t>(fromChars));
        }
}

TEST(DecimalField, TrickyFieldsMatchTheReferenceParsers) {
    const char* fields[] = {
        // plain forms and signs
        "0", "-0", "0.0", "-0.0", "1", "-1", "7.", "-7.", ".5", "-.5", "0.5", "-0.123456", "1.23456", "123456.7",
        // leading and trailing zeros
        "0007", "-00012.5000", "0.000001", "000000000000001", "0000000000000000",
        // inexact decimals, correctly rounded by the one division
        "0.1", "0.2", "0.3", "-0.7", "2.675", "1.0000000000001", "0.333333333333333", "9.99999999999999",
        // up to 16 characters and mantissas about 2^53
        "9007199254740991", "9007199254740992", "9007199254740993", "900719925474099.2", "90071992547409.93",
        "9.007199254740993", "1234567890123456", "-999999999999999", ".000000000000001", "0.00000000000001",
        "12345678901234567", "0.0000000000000001", "1.2345678901234567",
        // what the general parser must read instead
        "1e5", "1E-5", "-2.5e-3", "4.9e-324", "2.2250738585072014e-308", "1e-400", "1.7976931348623157e308",
        "+1", "+.5", "inf", "-inf", "nan", "NaN", "0x1p3", "NA", "?", "-9", "-99",
        // malformed
        "-", ".", "-.", "--1", "1-", "1-2", "1.2.3", "..5", "1..", "12a", "a12", "1,5", "1 5", "\xff" "1",
        "5/", ":5", "0.5:",
    };
    for (const char* f : fields) expectExact(f);
}

// Random decimals of every length and shape, and random strings of digits,
// points and minus signs.
TEST(DecimalField, RandomFieldsMatchTheReferenceParsers) {
    std::mt19937_64 rng(20261222);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        std::string field;
        switch (i % 4) {
            case 0:   // the shape a "%.Ng" writer gives
                std::snprintf(text, sizeof text, "%.*g", static_cast<int>(1 + rng() % 17),
                              std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 70)) *
                                  (rng() % 2 ? 1 : -1));
                field = text;
                break;
            case 1:   // fixed decimals
                std::snprintf(text, sizeof text, "%.*f", static_cast<int>(rng() % 16),
                              static_cast<double>(rng() % 100000000) / static_cast<double>(1 + rng() % 100000));
                field = text;
                break;
            case 2: {   // an integer of up to 17 digits with a point anywhere
                field = std::to_string(rng() % 100000000000000000u);
                const size_t at = rng() % (field.size() + 2);
                if (at <= field.size()) field = field.substr(0, at) + "." + field.substr(at);
                if (rng() % 2) field = "-" + field;
                break;
            }
            default:   // anything made of digits, points and minus signs
                for (size_t k = 1 + rng() % 18; k > 0; --k) field += "0123456789.-"[rng() % 12];
        }
        expectExact(field);
        if (testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace tarnwick
