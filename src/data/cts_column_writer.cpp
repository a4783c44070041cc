#include "data/cts_column_writer.hpp"

#include <algorithm>

namespace tarnwick {

namespace {
constexpr size_t kTileBytes = size_t{4} << 20;
constexpr size_t kMostTileRows = 512, kFewestTileRows = 16;
}  // namespace

CtsColumnWriter::CtsColumnWriter(const std::vector<CtsData*>& columns, double missingValue, bool missingValueSet)
    : keptIndex_(columns.size(), kNotKept),
      width_(columns.size()),
      tileRows_(std::clamp(kTileBytes / (sizeof(double) * std::max<size_t>(columns.size(), 1)), kFewestTileRows,
                           kMostTileRows)),
      missingValue_(missingValue),
      missingValueSet_(missingValueSet) {
    for (size_t c = 0; c < columns.size(); ++c)
        if (CtsData* d = columns[c]) {
            keptIndex_[c] = static_cast<uint32_t>(keptColumns_.size());
            keptColumns_.push_back(c);
            variables_.push_back(d);
            // The list moves here with the room reserved for it.
            values_.emplace_back().swap(d->values);
        }
    missingWords_.resize(variables_.size());
    tile_.resize(tileRows_ * width_);
}

CtsColumnWriter::~CtsColumnWriter() { finish(); }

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
        v.resize(at + tileRow_);
        const double* from = &tile_[keptColumns_[k]];
        double* to = v.data() + at;
        for (size_t r = 0; r < tileRow_; ++r) to[r] = from[r * width_];
        if (missingValueSet_)
            for (size_t r = 0; r < tileRow_; ++r)
                if (to[r] == missingValue_) markMissing(k, first + r);
    }
    for (const Unreadable& u : unreadable_)
        if (u.row < rows_) markMissing(u.kept, u.row);
    unreadable_.clear();
    tileRow_ = 0;
}

void CtsColumnWriter::finish() {
    if (finished_) return;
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
            flags.resize(words, 0);
            d.missing.assignWords(rows_, flags.data());
        }
        std::vector<uint64_t>().swap(flags);
    }
}

}  // namespace tarnwick
