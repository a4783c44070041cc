#pragma once
// Codes the fields of a text file's discrete columns row by row and appends
// the codes to the variables that keep them, a block of rows at a time.
//
// Levels are coded by first appearance in each column; the missing marker
// is code 0 and never becomes a level, so a field is missing exactly when
// its code is 0. A row's codes go into a row-major block, written in order;
// a full block is appended column by column, so that each variable's
// storage is written in runs rather than one value per row in a thousand
// places; only columns with a missing value get words of missing flags.
// One-character levels, the usual case, are found without a branch
// on the level (up to four a column); other short names are compared
// inline; anything else goes to the variable's own lookup.
//
// `finish` appends what is left; the destructor does the same, so that the
// variables are consistent when reading stops at an error in a row.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/data.hpp"
#include "data/field_offsets.hpp"

namespace tarnwick {

class DiscreteColumnWriter {
public:
    // One slot per file column: the variable it fills, or null for columns
    // that are not kept. A field equal to `missingLevel` is missing.
    DiscreteColumnWriter(const std::vector<DiscreteData*>& columns, std::string missingLevel);
    ~DiscreteColumnWriter();
    DiscreteColumnWriter(const DiscreteColumnWriter&) = delete;
    DiscreteColumnWriter& operator=(const DiscreteColumnWriter&) = delete;

    // Codes the kept columns of a row of the file's width.
    void takeRow(const FieldOffsets& row) {
        const char* line = row.line();
        const size_t *starts = row.startOffsets(), *ends = row.endOffsets(), *kept = keptColumns_.data();
        const OneCharacterLevels* oneCharacter = oneCharacter_.data();
        const size_t width = keptColumns_.size();
        uint32_t* codes = block_.data() + blockRow_ * width;
        for (size_t k = 0; k < width; ++k) {
            const char* start = line + starts[kept[k]];
            const size_t length = ends[kept[k]] - starts[kept[k]];
            const uint32_t code = length == 1 ? oneCharacter[k].find(*start) : 0;
            codes[k] = code != 0 ? code : codeOf(k, std::string_view(start, length));
        }
        if (++blockRow_ == kBlockRows) appendBlock();
    }
    void finish();

private:
    static constexpr size_t kBlockRows = 128;
    static_assert(kBlockRows % 64 == 0, "a block fills whole words of missing flags");

    // Up to four one-character levels side by side a byte each: their
    // characters, their codes, and the high bit of each byte in use. The
    // levels of a thousand columns take 12 kB, so a row's lookups stay in
    // the nearest cache.
    struct OneCharacterLevels {
        uint32_t characters = 0, codes = 0, used = 0;

        // The code of a one-character token, 0 when it is none of these.
        uint32_t find(char token) const {
            const uint32_t x = characters ^ (0x01010101u * static_cast<uint8_t>(token));
            const uint32_t equal = ~(((x & 0x7F7F7F7Fu) + 0x7F7F7F7Fu) | x) & used;
            return equal ? (codes >> (static_cast<unsigned>(std::countr_zero(equal)) & ~7u)) & 0xFFu : 0u;
        }
        bool add(char token, uint32_t code);
    };

    // The first few other short level names of a column, kept inline.
    struct ShortNames {
        static constexpr int kSlots = 6;
        static constexpr size_t kNameBytes = 14;
        uint8_t used = 0;
        uint8_t lengths[kSlots] = {};
        uint32_t codes[kSlots] = {};
        char names[kSlots][kNameBytes] = {};
    };

    // The code of a field of kept column k that its one-character levels do
    // not hold: 0 for the missing marker, else the level's code (a new level
    // is recorded).
    uint32_t codeOf(size_t k, std::string_view token);
    void appendBlock();

    std::vector<DiscreteData*> variables_;     // the kept ones
    std::vector<size_t> keptColumns_;          // their file columns
    std::vector<OneCharacterLevels> oneCharacter_;
    std::vector<ShortNames> shortNames_;
    std::vector<uint32_t> block_;              // kBlockRows rows of the kept columns
    std::vector<uint32_t> column_;             // one column of the block
    std::vector<uint8_t> columnBytes_;         // the same in bytes, when every code fits one
    std::vector<std::vector<uint64_t>> missingWords_;   // by kept column, none until one is missing
    std::string missingLevel_;
    size_t blockRow_ = 0;
    size_t rows_ = 0;   // appended
    bool finished_ = false;
};

}  // namespace tarnwick
