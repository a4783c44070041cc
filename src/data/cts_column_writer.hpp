#pragma once
// Gathers the values of a text file's continuous columns row by row and
// appends them to the variables that keep them, a tile of rows at a time.
//
// A row's values go into a row-major tile; a full tile is appended column by
// column, so that each variable's storage is written in runs of up to 512
// values (4 KiB, a page: the page is filled while it is in the cache) rather
// than one value per row in a thousand places. The tile holds about 4 MiB
// (at least 16 rows). While the file is read the variables' value lists are
// held here side by side (and handed back at the end), so the variables
// themselves are not touched. Only columns with a missing value get words
// of missing flags.
//
// A row's values are written into `row()` (or marked by `setMissing`), and
// the row is kept by `endRow`. `finish` hands every variable its values and
// missing flags for the rows kept; the destructor does the same, so that
// the variables are consistent when reading stops at an error in a row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data.hpp"

namespace tarnwick {

class CtsColumnWriter {
public:
    // One slot per file column: the variable it fills, or null for columns
    // that are not kept. A value equal to `missingValue` is missing when
    // `missingValueSet`.
    CtsColumnWriter(const std::vector<CtsData*>& columns, double missingValue, bool missingValueSet);
    ~CtsColumnWriter();
    CtsColumnWriter(const CtsColumnWriter&) = delete;
    CtsColumnWriter& operator=(const CtsColumnWriter&) = delete;

    // The kept file columns, in order.
    const std::vector<size_t>& keptColumns() const { return keptColumns_; }
    // True when column c is kept.
    bool keeps(size_t c) const { return keptIndex_[c] != kNotKept; }
    // The current row's values by file column: the number of each kept
    // column is written there (a number equal to the missing value is found
    // missing when the tile is appended).
    double* row() { return &tile_[tileRow_ * width_]; }
    // A field of kept column c in the current row that is no number: 0,
    // and missing.
    void setMissing(size_t c) {
        row()[c] = 0;
        unreadable_.push_back({keptIndex_[c], rows_});
    }
    // Keeps the current row.
    void endRow() {
        ++rows_;
        if (++tileRow_ == tileRows_) appendTile();
    }
    size_t rows() const { return rows_; }
    void finish();

private:
    static constexpr uint32_t kNotKept = ~uint32_t{0};
    struct Unreadable {
        uint32_t kept;
        size_t row;
    };

    void appendTile();
    void markMissing(size_t k, size_t row);

    std::vector<CtsData*> variables_;          // the kept ones
    std::vector<size_t> keptColumns_;          // their file columns
    std::vector<uint32_t> keptIndex_;          // by file column
    std::vector<std::vector<double>> values_;  // the kept variables' values while reading
    std::vector<std::vector<uint64_t>> missingWords_;   // by kept column, none until one is missing
    std::vector<Unreadable> unreadable_;       // fields of the tile that are no number
    std::vector<double> tile_;                 // tileRows_ rows of every file column
    size_t width_;
    size_t tileRows_;
    size_t rows_ = 0;
    size_t tileRow_ = 0;
    double missingValue_;
    bool missingValueSet_;
    bool finished_ = false;
};

}  // namespace tarnwick
