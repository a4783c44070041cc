#pragma once
// The .bim lines of the SNPs read from PLINK filesets, by data number, so
// that a fileset written back holds them as they were read (the six fields
// joined by single spaces). The text of all lines lives in one buffer and
// the numbers in one sorted list, a few dozen bytes a SNP beyond its text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class BimLines {
public:
    // Gives a data number its line, replacing any it had.
    void set(unsigned number, std::string_view line);
    // The line of a data number, valid until the next set; none when it has none.
    std::optional<std::string_view> find(unsigned number) const;
    void erase(unsigned number);

private:
    struct Entry {
        unsigned number;
        unsigned length;
        size_t offset;
    };
    std::vector<Entry>::const_iterator lookup(unsigned number) const;

    std::string text_;
    std::vector<Entry> entries_;   // in increasing number
};

}  // namespace tarnwick
