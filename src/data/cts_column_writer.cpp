/*
 * Collects rows of doubles in a tile, turns it into columns when it is full, and hands the columns
 * over at the end. The constructor swaps each kept variable's value list into the writer, so those
 * variables look empty until `finish` swaps the lists back. The variables must outlive the writer,
 * whose destructor also writes to them, and should start without values, since the missing flags
 * cover only rows taken here.
 */
#include "data/cts_column_writer.hpp"

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "data/line_reader.hpp"
#include "frame/text.hpp"

namespace tarnwick {

static_assert(LineReader::kReadableBefore >= kDecimalFieldReach, "a field's last bytes are read as one word");

namespace {
constexpr size_t kTileBytes = size_t{4} << 20;
constexpr size_t kMostTileRows = 512, kFewestTileRows = 16;

// One column of the tile as a sequence, so that a list appends it in one
// pass: a resize would write every new value twice, zeros first.
struct TileColumn {
    using iterator_category = std::random_access_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = const double*;
    using reference = const double&;

    const double* at;
    size_t stride;

    reference operator*() const { return *at; }
    TileColumn& operator++() {
        at += stride;
        return *this;
    }
    TileColumn operator++(int) {
        TileColumn before = *this;
        at += stride;
        return before;
    }
    TileColumn& operator--() {
        at -= stride;
        return *this;
    }
    TileColumn& operator+=(difference_type n) {
        at += n * static_cast<difference_type>(stride);
        return *this;
    }
    difference_type operator-(const TileColumn& other) const {
        return (at - other.at) / static_cast<difference_type>(stride);
    }
    bool operator==(const TileColumn& other) const { return at == other.at; }
};
}  // namespace

CtsColumnWriter::CtsColumnWriter(const std::vector<CtsData*>& columns, double missingValue, bool missingValueSet)
    : missingValue_(missingValue), missingValueSet_(missingValueSet) {
    for (size_t c = 0; c < columns.size(); ++c)
        if (CtsData* d = columns[c]) {
            keptColumns_.push_back(c);
            variables_.push_back(d);
            // The list moves here with the room reserved for it.
            values_.emplace_back().swap(d->values);
        }
    width_ = variables_.size();
    // With 1,000 kept columns 4 MiB would hold 524 rows, cut to 512; with 100,000 it would hold 5,
    // raised to 16. The inner max keeps the division defined when no column is kept.
    tileRows_ = std::clamp(kTileBytes / (sizeof(double) * std::max<size_t>(width_, 1)), kFewestTileRows, kMostTileRows);
    missingWords_.resize(width_);
    mantissas_.resize(width_);
    scales_.resize(width_);
    tile_.resize(tileRows_ * width_);
}

CtsColumnWriter::~CtsColumnWriter() { finish(); }

// Runs before `endRow`, while `rows_` is still the number of the current row, which `setMissing`
// records. The entries replaced here hold only the result of a zero mantissa.
void CtsColumnWriter::takeUnusual(const FieldOffsets& fields) {
    double* values = row();
    for (size_t k : unusual_) {
        double v = 0;
        if (parseWholeNumber(fields.field(keptColumns_[k]), v)) values[k] = v;
        else setMissing(k);
    }
    unusual_.clear();
}

// Row 70 is bit 6 of word 1. The list grows only as far as the row needs.
void CtsColumnWriter::markMissing(size_t k, size_t row) {
    std::vector<uint64_t>& words = missingWords_[k];
    if (words.size() <= row >> 6) words.resize((row >> 6) + 1, 0);
    words[row >> 6] |= uint64_t{1} << (row & 63);
}

void CtsColumnWriter::appendTile() {
    const size_t first = rows_ - tileRow_;   // the tile's first row
    for (size_t k = 0; k < keptColumns_.size(); ++k) {
        std::vector<double>& v = values_[k];
        const size_t at = v.size();
        const double* from = &tile_[k];
        v.insert(v.end(), TileColumn{from, width_}, TileColumn{from + tileRow_ * width_, width_});
        // Taken after the insert, which may move the storage.
        const double* to = v.data() + at;
        if (missingValueSet_)
            for (size_t r = 0; r < tileRow_; ++r)
                if (to[r] == missingValue_) markMissing(k, first + r);
    }
    // A row abandoned before `endRow` can leave an entry numbered `rows_`; it has no value in the
    // lists, so it is skipped.
    for (const Unreadable& u : unreadable_)
        if (u.row < rows_) markMissing(u.kept, u.row);
    unreadable_.clear();
    tileRow_ = 0;
}

void CtsColumnWriter::finish() {
    if (finished_) return;
    // Set first, so that the destructor's call after an explicit one does nothing; a second swap
    // would take the values away again.
    finished_ = true;
    appendTile();
    const size_t words = (rows_ + 63) / 64;
    for (size_t k = 0; k < variables_.size(); ++k) {
        CtsData& d = *variables_[k];
        values_[k].swap(d.values);
        std::vector<uint64_t>& flags = missingWords_[k];
        if (flags.empty()) {
            d.missing.assign(rows_, false);
        } else {
            // The words end at the last row found missing, so zeros are added up to the full
            // length.
            flags.resize(words, 0);
            d.missing.assignWords(rows_, flags.data());
        }
        std::vector<uint64_t>().swap(flags);
    }
}

}  // namespace tarnwick
