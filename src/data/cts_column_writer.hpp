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
// `takeRow` reads the kept columns of a row of fields: a plain decimal is
// read where it stands (`scanDecimalField`: the digits of the whole row
// first, then the divisions, so that the work of many fields overlaps), any
// other field by the full parser, and a field that is no number is missing.
// `finish` hands every variable its values and missing flags for the rows kept; the destructor does the same, so that
// the variables are consistent when reading stops at an error in a row.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data.hpp"
#include "data/field_offsets.hpp"
#include "frame/decimal_field.hpp"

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

    // Reads and keeps a row; its fields are in a line handed out by the
    // line reader, whose bytes before each field's end are readable.
    void takeRow(const FieldOffsets& fields) {
        // Locals, which the growth of the list of unusual fields (a call)
        // would otherwise make be loaded again for every field.
        const char* line = fields.line();
        const size_t *starts = fields.startOffsets(), *ends = fields.endOffsets(), *kept = keptColumns_.data();
        uint64_t* mantissas = mantissas_.data();
        unsigned* scales = scales_.data();
        const size_t width = keptColumns_.size();
        for (size_t k = 0; k < width; ++k)
            if (!scanDecimalField(line + starts[kept[k]], line + ends[kept[k]], mantissas[k], scales[k])) {
                mantissas[k] = 0;
                scales[k] = 0;
                unusual_.push_back(k);
            }
        double* values = row();
        for (size_t k = 0; k < width; ++k) values[k] = decimalValue(mantissas[k], scales[k]);
        if (!unusual_.empty()) takeUnusual(fields);
        endRow();
    }

    // The kept file columns, in order.
    const std::vector<size_t>& keptColumns() const { return keptColumns_; }
    size_t rows() const { return rows_; }
    void finish();

private:
    struct Unreadable {
        uint32_t kept;
        size_t row;
    };

    // The current row's values by kept column (a number equal to the
    // missing value is found missing when the tile is appended).
    double* row() { return tile_.data() + tileRow_ * width_; }
    // A field of kept column k in the current row that is no number: 0,
    // and missing.
    void setMissing(size_t k) {
        row()[k] = 0;
        unreadable_.push_back({static_cast<uint32_t>(k), rows_});
    }
    // Keeps the current row.
    void endRow() {
        ++rows_;
        if (++tileRow_ == tileRows_) appendTile();
    }
    void appendTile();
    void takeUnusual(const FieldOffsets& fields);
    void markMissing(size_t k, size_t row);

    std::vector<CtsData*> variables_;          // the kept ones
    std::vector<size_t> keptColumns_;          // their file columns
    std::vector<std::vector<double>> values_;  // the kept variables' values while reading
    std::vector<std::vector<uint64_t>> missingWords_;   // by kept column, none until one is missing
    std::vector<Unreadable> unreadable_;       // fields of the tile that are no number
    std::vector<double> tile_;                 // tileRows_ rows of the kept columns
    std::vector<uint64_t> mantissas_;          // of the row's plain decimals, by kept column
    std::vector<unsigned> scales_;
    std::vector<size_t> unusual_;              // the row's kept columns that are no plain decimal
    size_t width_;
    size_t tileRows_;
    size_t rows_ = 0;
    size_t tileRow_ = 0;
    double missingValue_;
    bool missingValueSet_;
    bool finished_ = false;
};

}  // namespace tarnwick
