/*
 * Turns text fields into level codes and appends them to the variables in blocks. A field missed
 * by the one-character levels goes to `codeOf`, which tries the short names, then the variable's
 * own `codeFor`, and caches that answer where it fits. Values reach the variables with each block
 * but missing flags only in `finish`, so the two lists agree only after it. The variables must
 * outlive the writer and start empty, as the flags cover only rows taken here.
 */
#include "data/discrete_column_writer.hpp"

#include <bit>
#include <cstring>

namespace tarnwick {

DiscreteColumnWriter::DiscreteColumnWriter(const std::vector<DiscreteData*>& columns, std::string missingLevel)
    : missingLevel_(std::move(missingLevel)) {
    for (size_t c = 0; c < columns.size(); ++c)
        if (DiscreteData* d = columns[c]) {
            keptColumns_.push_back(c);
            variables_.push_back(d);
        }
    oneCharacter_.resize(variables_.size());
    shortNames_.resize(variables_.size());
    block_.resize(kBlockRows * variables_.size());
    column_.resize(kBlockRows);
    columnBytes_.resize(kBlockRows);
    missingWords_.resize(variables_.size());
}

DiscreteColumnWriter::~DiscreteColumnWriter() { finish(); }

bool DiscreteColumnWriter::OneCharacterLevels::add(char token, uint32_t code) {
    // Four bytes in use leave no room, and a code above 255 does not fit its byte. With one level
    // held `used` is 0x80, so the next goes in at shift 8.
    if (used == 0x80808080u || code > 0xFFu) return false;
    const unsigned shift = static_cast<unsigned>(std::popcount(used)) * 8;
    characters |= static_cast<uint32_t>(static_cast<uint8_t>(token)) << shift;
    codes |= code << shift;
    used |= 0x80u << shift;
    return true;
}

uint32_t DiscreteColumnWriter::codeOf(size_t k, std::string_view token) {
    // The marker is answered before the caches and never stored in them: `find` returns 0 for a
    // character it does not hold, so a one-character marker comes here each time.
    if (token == missingLevel_) return 0;
    ShortNames& s = shortNames_[k];
    for (int i = 0; i < s.used; ++i)
        if (s.lengths[i] == token.size() && std::memcmp(s.names[i], token.data(), token.size()) == 0) return s.codes[i];
    const uint32_t c = variables_[k]->codeFor(token, false);
    // A one-character name refused here may still take a short-name slot.
    if (token.size() == 1 && oneCharacter_[k].add(token[0], c)) return c;
    if (s.used < ShortNames::kSlots && token.size() <= ShortNames::kNameBytes) {
        std::memcpy(s.names[s.used], token.data(), token.size());
        s.lengths[s.used] = static_cast<uint8_t>(token.size());
        s.codes[s.used] = c;
        ++s.used;
    }
    return c;
}

void DiscreteColumnWriter::appendBlock() {
    // Every block but the last is whole, so a block starts a word of flags.
    const size_t width = variables_.size(), rows = blockRow_, firstWord = rows_ / 64;
    uint32_t* column = column_.data();
    uint8_t* bytes = columnBytes_.data();
    for (size_t k = 0; k < width; ++k) {
        const uint32_t* from = block_.data() + k;
        uint32_t bits = 0, missing = 0;
        for (size_t r = 0; r < rows; ++r) {
            column[r] = from[r * width];
            bytes[r] = static_cast<uint8_t>(column[r]);
            // The combined bits exceed 255 exactly when some code does, so one test after the loop
            // settles the width.
            bits |= column[r];
            missing |= column[r] == 0;
        }
        // Codes of one byte, the usual case, are appended as bytes.
        if (bits <= 0xFFu) variables_[k]->values.append(bytes, rows);
        else variables_[k]->values.append(column, rows);
        for (size_t w = 0; missing && w < (rows + 63) / 64; ++w) {
            // The last block may be short: the bits past its rows are cleared.
            uint64_t flags = 0;
            // All 64 entries are read even in a short block, where the later ones are left from
            // earlier use. With 70 rows the mask keeps the low 6 bits of the second word.
            for (unsigned i = 0; i < 64; ++i) flags |= uint64_t{column[64 * w + i] == 0} << i;
            if (rows < 64 * (w + 1)) flags &= (uint64_t{1} << (rows % 64)) - 1;
            if (flags == 0) continue;
            std::vector<uint64_t>& words = missingWords_[k];
            if (words.size() <= firstWord + w) words.resize(firstWord + w + 1, 0);
            words[firstWord + w] = flags;
        }
    }
    rows_ += rows;
    blockRow_ = 0;
}

void DiscreteColumnWriter::finish() {
    if (finished_) return;
    // Set before the work, so that a later call, such as the destructor's, cannot assign the flags
    // again from the emptied words.
    finished_ = true;
    appendBlock();
    for (size_t k = 0; k < variables_.size(); ++k) {
        std::vector<uint64_t>& words = missingWords_[k];
        if (words.empty()) {
            variables_[k]->missing.assign(rows_, false);
        } else {
            words.resize((rows_ + 63) / 64, 0);
            variables_[k]->missing.assignWords(rows_, words.data());
        }
        std::vector<uint64_t>().swap(words);
    }
}

}  // namespace tarnwick
