#include "data/blank_fields.hpp"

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

}  // namespace

void BlankFields::split(std::string_view line) {
    const size_t size = line.size();
    reserveFor(line.data(), size);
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
        field_bits::appendPositions(starts_.data(), starts, ~blank & afterBlank, offset);
        field_bits::appendPositions(ends_.data(), ends, blank & ~afterBlank, offset);
        previousBlank = blank >> 63;
    }
    count_ = starts;
}

}  // namespace tarnwick
