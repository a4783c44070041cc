#pragma once
// The fields of a blank-separated line, found 64 bytes at a time: one bit
// per byte marks the blanks (those of isFieldBlank), and the start and end
// of every field are read off the bits, so that finding the fields costs no
// branch on their characters and a parser of one field need not wait for
// the one before. The fields are those splitBlankFields gives.

#include <cstddef>
#include <string_view>
#include <vector>

namespace tarnwick {

class BlankFields {
public:
    // Finds the fields of the line; they point into it.
    void split(std::string_view line);

    size_t size() const { return count_; }
    const char* start(size_t i) const { return line_ + starts_[i]; }
    // One past the last character of field i.
    const char* end(size_t i) const { return line_ + ends_[i]; }
    std::string_view field(size_t i) const { return std::string_view(start(i), ends_[i] - starts_[i]); }

private:
    // Each chunk writes a few entries past its own fields, so the lists
    // keep that much room beyond the fields of the line.
    static constexpr size_t kSlack = 64;

    const char* line_ = nullptr;
    std::vector<size_t> starts_, ends_;   // offsets into the line
    size_t count_ = 0;
};

}  // namespace tarnwick
