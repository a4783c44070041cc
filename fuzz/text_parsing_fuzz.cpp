// Number parsing and field splitting on arbitrary bytes: a number accepted
// whole must be exactly what strtod reads, and splitting never yields an
// empty field where none may be.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "data/line_reader.hpp"
#include "frame/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    double value = 0;
    if (tarnwick::parseWholeNumber(text, value)) {
        char* end = nullptr;
        const double reference = std::strtod(text.c_str(), &end);
        if (value != reference || static_cast<size_t>(end - text.c_str()) != text.size()) __builtin_trap();
    }
    for (const std::string& field : tarnwick::splitFields(text, '|'))
        if (field.find('|') != std::string::npos) __builtin_trap();
    std::vector<std::string_view> fields;
    tarnwick::splitBlankFields(text, fields);
    for (std::string_view f : fields)
        if (f.empty() || f.find(' ') != std::string_view::npos || f.find('\t') != std::string_view::npos) __builtin_trap();
    return 0;
}
