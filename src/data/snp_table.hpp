#pragma once
// The SNPs of a PLINK .bim file, numbered 1, 2, ... in file order: for each
// its chromosome, name and base-pair position, and its whole line (the six
// fields joined by single spaces) for writing it back. All the text lives in
// one buffer, so a table of hundreds of thousands of SNPs costs a few dozen
// bytes for each beyond its text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

struct SnpInfo {
    std::string chromosome;
    std::string name;
    long long position = 0;
};

class SnpTable {
public:
    // Adds the next SNP: its six fields, of which the first is the
    // chromosome and the second the name, and its position read from the fourth.
    void add(const std::string_view (&fields)[6], long long position);

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    bool contains(size_t number) const { return number >= 1 && number <= rows_.size(); }

    // The SNP with a number from 1 to size(); std::out_of_range otherwise.
    SnpInfo at(size_t number) const;
    // The same without a copy, for numbers known to be in range; the views
    // stay valid until the next add.
    std::string_view name(size_t number) const { return piece(rows_[number - 1], nameOffset(number), rows_[number - 1].nameLength); }
    std::string_view chromosome(size_t number) const { return piece(rows_[number - 1], 0, rows_[number - 1].chromosomeLength); }
    std::string_view bimLine(size_t number) const { return piece(rows_[number - 1], 0, rows_[number - 1].length); }
    long long position(size_t number) const { return rows_[number - 1].position; }

private:
    struct Row {
        size_t offset;
        uint32_t length;
        uint32_t chromosomeLength;
        uint32_t nameLength;
        long long position;
    };
    size_t nameOffset(size_t number) const { return rows_[number - 1].chromosomeLength + 1u; }
    std::string_view piece(const Row& r, size_t from, size_t n) const { return std::string_view(text_).substr(r.offset + from, n); }

    std::string text_;
    std::vector<Row> rows_;
};

}  // namespace tarnwick
