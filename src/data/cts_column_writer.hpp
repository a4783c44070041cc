#pragma once
// Gathers the values of a text file's continuous columns row by row and
// appends them to the variables that keep them, a tile of rows at a time.
//
// A row's values go into a small row-major tile that stays in the nearest
// caches; a full tile is appended column by column, so each variable's
// storage is written in runs of kTileRows values rather than one value per
// row in a thousand places. While the file is read the variables' value
// lists are held here side by side (and handed back at the end), so the
// variables themselves are not touched. Missing flags are gathered 64 rows
// to a word; only columns with a missing value keep any words.
//
// A row's values are written with `set`/`setMissing`, and the row is kept
// by `endRow`. `finish` hands every variable its values and missing flags
// for the rows kept; the destructor does the same, so that the variables
// are consistent when reading stops at an error in a row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data.hpp"

namespace tarnwick {

class CtsColumnWriter {
public:
    static constexpr size_t kTileRows = 16;

    // One slot per file column: the variable it fills, or null for columns
    // that are not kept. A value equal to `missingValue` is missing when
    // `missingValueSet`.
    CtsColumnWriter(const std::vector<CtsData*>& columns, double missingValue, bool missingValueSet);
    ~CtsColumnWriter();
    CtsColumnWriter(const CtsColumnWriter&) = delete;
    CtsColumnWriter& operator=(const CtsColumnWriter&) = delete;

    // True when column c is kept.
    bool keeps(size_t c) const { return kept_[c] != 0; }
    // The number of kept column c in the current row.
    void set(size_t c, double v) {
        tile_[tileRow_ * width_ + c] = v;
        if (missingValueSet_ && v == missingValue_) markMissing(c);
    }
    // A missing value of kept column c in the current row, keeping `v` (0
    // for a field that is no number).
    void setMissing(size_t c, double v = 0) {
        tile_[tileRow_ * width_ + c] = v;
        markMissing(c);
    }
    // Keeps the current row.
    void endRow() {
        ++rows_;
        if (++tileRow_ == kTileRows) appendTile();
        if ((rows_ & 63) == 0) endGroup((rows_ - 1) >> 6);
    }
    size_t rows() const { return rows_; }
    void finish();

private:
    void markMissing(size_t c) {
        groupMissing_[c] |= uint64_t{1} << (rows_ & 63);
        anyMissingInGroup_ = true;
    }
    void appendTile();
    void endGroup(size_t group);

    std::vector<CtsData*> variables_;          // the kept ones
    std::vector<size_t> keptColumns_;          // their file columns
    std::vector<uint8_t> kept_;                // by file column
    std::vector<std::vector<double>> values_;  // the kept variables' values while reading
    std::vector<double> tile_;                 // kTileRows rows of every file column
    std::vector<uint64_t> groupMissing_;       // the current 64 rows' missing flags by file column
    std::vector<std::vector<uint64_t>> missingWords_;   // by kept column
    size_t width_;
    size_t rows_ = 0;
    size_t tileRow_ = 0;
    double missingValue_;
    bool missingValueSet_;
    bool anyMissingInGroup_ = false;
    bool finished_ = false;
};

}  // namespace tarnwick
