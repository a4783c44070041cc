/*
 * Appends each SNP's fields to one shared buffer and keeps only offsets and lengths in its row,
 * from which lookups cut the pieces.
 */
#include "data/snp_table.hpp"

#include <stdexcept>

namespace tarnwick {

void SnpTable::add(const std::string_view (&fields)[6], long long position) {
    Row row{};
    row.offset = text_.size();
    for (size_t f = 0; f < 6; ++f) {
        if (f) text_.push_back(' ');
        text_.append(fields[f]);
    }
    row.length = static_cast<uint32_t>(text_.size() - row.offset);
    // Two lengths find both fields: after chromosome "1" the name begins at offset + 2.
    row.chromosomeLength = static_cast<uint32_t>(fields[0].size());
    row.nameLength = static_cast<uint32_t>(fields[1].size());
    row.position = position;
    rows_.push_back(row);
}

SnpInfo SnpTable::at(size_t number) const {
    if (!contains(number)) throw std::out_of_range("SnpTable::at");
    return SnpInfo{std::string(chromosome(number)), std::string(name(number)), position(number)};
}

}  // namespace tarnwick
