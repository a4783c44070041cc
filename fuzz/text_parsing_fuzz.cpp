// Number parsing and field splitting on arbitrary bytes: a number accepted
// whole must be exactly what strtod reads, a plain decimal field accepted
// by the fast parses the same double bit for bit, splitting never yields an
// empty field where none may be, and the fields found 64 bytes at a time
// are those of the plain splitters, blank- and comma-separated.

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "data/blank_fields.hpp"
#include "data/line_reader.hpp"
#include "data/separated_fields.hpp"
#include "frame/decimal_field.hpp"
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

    auto sameFields = [&](const tarnwick::FieldOffsets& found) {
        if (found.size() != fields.size()) __builtin_trap();
        for (size_t i = 0; i < fields.size(); ++i)
            if (found.start(i) != fields[i].data() || found.field(i) != fields[i]) __builtin_trap();
    };
    tarnwick::BlankFields blankFields;
    blankFields.split(text);
    sameFields(blankFields);

    tarnwick::splitSeparatedFields(text, ',', fields);
    for (std::string_view f : fields)
        if (f.empty() || f.find(',') != std::string_view::npos || f.front() == ' ' || f.back() == '\t') __builtin_trap();
    tarnwick::SeparatedFields separatedFields(',');
    separatedFields.split(text);
    sameFields(separatedFields);

    // The whole input as one field, behind 16 readable bytes.
    if (size > 0) {
        std::vector<char> padded(tarnwick::kDecimalFieldReach + size, '5');
        std::memcpy(padded.data() + tarnwick::kDecimalFieldReach, data, size);
        const char* first = padded.data() + tarnwick::kDecimalFieldReach;
        const char* last = first + size;
        double fast = 0, whole = 0;
        const bool accepted = tarnwick::parseDecimalField(first, last, fast);
        uint64_t mantissa = 0;
        unsigned scale = 0;
        if (accepted != tarnwick::scanDecimalFieldByCharacter(first, last, mantissa, scale)) __builtin_trap();
        if (accepted) {
            if (!tarnwick::parseWholeNumber(text, whole)) __builtin_trap();
            if (std::bit_cast<uint64_t>(fast) != std::bit_cast<uint64_t>(whole)) __builtin_trap();
            if (std::bit_cast<uint64_t>(tarnwick::decimalValue(mantissa, scale)) != std::bit_cast<uint64_t>(fast))
                __builtin_trap();
        }
    }
    return 0;
}
