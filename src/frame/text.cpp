/*
 * Writes numbers, cuts lines into fields and parses whole tokens. The parsers store their result
 * only on success, so a caller's value survives a refused text.
 */
#include "frame/text.hpp"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace tarnwick {

void appendNumber(std::string& out, double x) {
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 6);
    out.append(buf, r.ptr);
}

std::vector<std::string> splitFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    // A start equal to the size gives one more, empty field, which is dropped. Without a further
    // separator, end + 1 passes the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view field = text.substr(start, end - start);
        bool dropped = field.empty() ||
                       (field.size() == 1 && (field[0] == '\r' || field[0] == '\n' || field[0] == '\t'));
        // Tested before trimming, so a field of spaces alone is kept as an empty string: "a, ,b"
        // cut at commas gives "a", "" and "b".
        if (!dropped) {
            if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
            while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
            while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
            fields.emplace_back(field);
        }
        start = end + 1;
    }
    return fields;
}

bool parseWholeNumberInFull(std::string_view text, double& value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') {
        ++first;
        // from_chars takes no plus, so it is skipped here; a second sign must be refused, or "+-5"
        // would pass as -5.
        if (first == last || *first == '-' || *first == '+') return false;
    }
    // Reject the words from_chars accepts but a stream does not.
    char c = (*first == '-' && first + 1 < last) ? first[1] : *first;
    if (c == 'i' || c == 'I' || c == 'n' || c == 'N') return false;
    double v = 0;
    // Catches plain decimals that only the plus kept from the short parse, such as "+0.5".
    if (parsePlainDecimal(std::string_view(first, static_cast<size_t>(last - first)), v)) {
        value = v;
        return true;
    }
    auto r = std::from_chars(first, last, v, std::chars_format::general);
    if (r.ptr != last) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // A number too small for a double (1e-400) is still a number: the
        // C library gives it as the nearest double, 0 or a denormal. One too
        // large is left out, as it has no finite value.
        const std::string whole(first, last);
        v = std::strtod(whole.c_str(), nullptr);
        // Out of range covers both ends: a tiny number comes back near 0 and passes, a huge one
        // comes back infinite and fails.
        if (!(std::abs(v) < 1)) return false;
    } else if (r.ec != std::errc()) {
        return false;
    }
    value = v;
    return true;
}

bool parseWholeInteger(std::string_view text, long long& value) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
    }
    if (text.empty()) return false;
    long long v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // Checking the end pointer refuses trailing characters, as in "12x".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return false;
    value = v;
    return true;
}

}  // namespace tarnwick
