#include "data/cts_column_writer.hpp"

namespace tarnwick {

CtsColumnWriter::CtsColumnWriter(const std::vector<CtsData*>& columns, double missingValue, bool missingValueSet)
    : kept_(columns.size(), 0),
      tile_(kTileRows * columns.size()),
      groupMissing_(columns.size(), 0),
      width_(columns.size()),
      missingValue_(missingValue),
      missingValueSet_(missingValueSet) {
    for (size_t c = 0; c < columns.size(); ++c)
        if (CtsData* d = columns[c]) {
            kept_[c] = 1;
            keptColumns_.push_back(c);
            variables_.push_back(d);
            // The list moves here with the room reserved for it.
            values_.emplace_back().swap(d->values);
        }
    missingWords_.resize(variables_.size());
}

CtsColumnWriter::~CtsColumnWriter() { finish(); }

void CtsColumnWriter::appendTile() {
    for (size_t k = 0; k < keptColumns_.size(); ++k) {
        std::vector<double>& v = values_[k];
        const size_t at = v.size();
        v.resize(at + tileRow_);
        const double* from = &tile_[keptColumns_[k]];
        double* to = v.data() + at;
        for (size_t r = 0; r < tileRow_; ++r) to[r] = from[r * width_];
    }
    tileRow_ = 0;
}

void CtsColumnWriter::endGroup(size_t group) {
    if (!anyMissingInGroup_) return;
    for (size_t k = 0; k < keptColumns_.size(); ++k) {
        uint64_t& flags = groupMissing_[keptColumns_[k]];
        if (flags) {
            missingWords_[k].resize(group + 1, 0);
            missingWords_[k][group] = flags;
            flags = 0;
        }
    }
    anyMissingInGroup_ = false;
}

void CtsColumnWriter::finish() {
    if (finished_) return;
    finished_ = true;
    appendTile();
    // The flags of a last, partial group, those of kept rows only.
    if (rows_ & 63) {
        const uint64_t kept = (uint64_t{1} << (rows_ & 63)) - 1;
        for (uint64_t& w : groupMissing_) w &= kept;
        endGroup(rows_ >> 6);
    }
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
