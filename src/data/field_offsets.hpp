#pragma once
// The fields of one line as offsets into it, and the bit helpers the
// splitters that fill them share: a splitter marks 64 bytes at a time with
// one bit per byte and reads the start and end of every field off the bits,
// so that finding the fields costs no branch on their characters and a
// parser of one field need not wait for the one before.
//
// Contract: `reserveFor(size)` before `split` fills the lists for a line of
// `size` bytes; the lists then hold room for every field the line can have
// (at most one for every two bytes, and one more) plus the entries the
// position writers put past the last one.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tarnwick {

class FieldOffsets {
public:
    size_t size() const { return count_; }
    const char* start(size_t i) const { return line_ + starts_[i]; }
    // One past the last character of field i.
    const char* end(size_t i) const { return line_ + ends_[i]; }
    std::string_view field(size_t i) const { return std::string_view(start(i), ends_[i] - starts_[i]); }
    // The same as plain arrays, for loops that call out and would otherwise
    // load them again for every field.
    const char* line() const { return line_; }
    const size_t* startOffsets() const { return starts_.data(); }
    const size_t* endOffsets() const { return ends_.data(); }

protected:
    // Each chunk writes up to seven entries past its own fields.
    static constexpr size_t kSlack = 64;

    void reserveFor(const char* line, size_t size) {
        line_ = line;
        const size_t room = size / 2 + 1 + kSlack;
        if (starts_.size() < room) {
            starts_.resize(room);
            ends_.resize(room);
        }
    }

    const char* line_ = nullptr;
    std::vector<size_t> starts_, ends_;   // offsets into the line
    size_t count_ = 0;
};

namespace field_bits {

// The number of set bits, without the instruction the baseline x86-64 lacks
// (where the compiler would call a library routine).
inline unsigned countBits(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// Appends the offset of every set bit, base + its position, at out[n].
// They are written eight at a time, set or not, to spare a branch per bit:
// up to seven entries past the last are written, and the list has room for
// that. Eight, then sixteen, cover most chunks with one branch.
inline void appendPositions(size_t* out, size_t& n, uint64_t bits, size_t base) {
    const size_t count = countBits(bits);
    size_t* o = out + n;
    auto eight = [&](size_t at) {
        for (size_t i = at; i < at + 8; ++i) {
            o[i] = base + static_cast<size_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
    };
    eight(0);
    if (count > 8) {
        eight(8);
        for (size_t at = 16; at < count; at += 8) eight(at);
    }
    n += count;
}

}  // namespace field_bits

}  // namespace tarnwick
