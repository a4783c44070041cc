#include "data/blank_fields.hpp"

#include <bit>
#include <cstdint>
#include <cstring>

#include "data/line_reader.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

// One bit per byte of the 64 at p, set for a blank.
uint64_t blankBits(const char* p) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' '), belowTab = _mm_set1_epi8('\t' - 1),
                  pastReturn = _mm_set1_epi8('\r' + 1), lineFeed = _mm_set1_epi8('\n');
    uint64_t bits = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // Tab to carriage return, but for the line feed; bytes above 0x7F
        // compare as negative and are none of them.
        const __m128i control = _mm_andnot_si128(_mm_cmpeq_epi8(v, lineFeed),
                                                 _mm_and_si128(_mm_cmpgt_epi8(v, belowTab), _mm_cmplt_epi8(v, pastReturn)));
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space), control);
        bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(blank))) << (16 * k);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (unsigned i = 0; i < 64; ++i) bits |= uint64_t{isFieldBlank(p[i])} << i;
    return bits;
#endif
}

// The number of set bits, without the instruction the baseline x86-64 lacks
// (where the compiler would call a library routine).
inline unsigned countBits(uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<unsigned>((x * 0x0101010101010101u) >> 56);
}

// Appends the offset of every set bit, base + its position, at out[n]. The
// first eight or sixteen are written whether set or not, to spare a branch
// per bit; the list has room for that.
inline void appendPositions(size_t* out, size_t& n, uint64_t bits, size_t base) {
    const size_t count = countBits(bits);
    size_t* o = out + n;
    for (int i = 0; i < 8; ++i) {
        o[i] = base + static_cast<size_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    if (count > 8) {
        for (int i = 8; i < 16; ++i) {
            o[i] = base + static_cast<size_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
        for (size_t i = 16; bits; ++i) {
            o[i] = base + static_cast<size_t>(std::countr_zero(bits));
            bits &= bits - 1;
        }
    }
    n += count;
}

}  // namespace

void BlankFields::split(std::string_view line) {
    line_ = line.data();
    const size_t size = line.size();
    // At most one field for every two bytes, and one more.
    const size_t room = size / 2 + 1 + kSlack;
    if (starts_.size() < room) {
        starts_.resize(room);
        ends_.resize(room);
    }
    size_t starts = 0, ends = 0;
    uint64_t previousBlank = 1;   // the line starts as after a blank
    // The chunk that holds the end of the line is copied behind blanks, so
    // the line's end ends a field like a blank does; when the line fills its
    // last chunk exactly, an all-blank chunk follows.
    for (size_t offset = 0; offset <= size; offset += 64) {
        uint64_t blank;
        if (size - offset >= 64) {
            blank = blankBits(line.data() + offset);
        } else {
            char tail[64];
            std::memset(tail, ' ', sizeof tail);
            if (size > offset) std::memcpy(tail, line.data() + offset, size - offset);
            blank = blankBits(tail);
        }
        const uint64_t afterBlank = (blank << 1) | previousBlank;
        appendPositions(starts_.data(), starts, ~blank & afterBlank, offset);
        appendPositions(ends_.data(), ends, blank & ~afterBlank, offset);
        previousBlank = blank >> 63;
    }
    count_ = starts;
}

}  // namespace tarnwick
