#include "data/separated_fields.hpp"

#include <cstdint>
#include <cstring>

#include "data/line_reader.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick {

namespace {

struct ChunkBits {
    uint64_t separators, blanks;
};

// One bit per byte of the 64 at p: the separators, and the spaces and tabs.
ChunkBits chunkBits(const char* p, char separator) {
    ChunkBits bits{0, 0};
#if defined(__SSE2__)
    const __m128i sep = _mm_set1_epi8(separator), space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab));
        bits.separators |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep))))
                           << (16 * k);
        bits.blanks |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(blank))) << (16 * k);
    }
#else
    for (unsigned i = 0; i < 64; ++i) {
        bits.separators |= uint64_t{p[i] == separator} << i;
        bits.blanks |= uint64_t{p[i] == ' ' || p[i] == '\t'} << i;
    }
#endif
    return bits;
}

}  // namespace

void SeparatedFields::split(std::string_view line) {
    const std::string_view whole = line;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t size = line.size();
    reserveFor(line.data(), size);
    size_t starts = 0, ends = 0;
    // Carried from the chunk before: whether its last byte is content, and
    // whether the nearest non-blank at or before its last byte is a
    // separator (the line starts as after one).
    uint64_t contentBefore = 0, separatorBefore = 1;
    bool blanksInside = false;
    // The chunk that holds the end of the line is copied behind separators,
    // so the line's end ends a field like a separator does; when the line
    // fills its last chunk exactly, a chunk of separators follows.
    for (size_t offset = 0; offset <= size; offset += 64) {
        ChunkBits bits;
        if (size - offset >= 64) {
            bits = chunkBits(line.data() + offset, separator_);
        } else {
            char tail[64];
            std::memset(tail, separator_, sizeof tail);
            if (size > offset) std::memcpy(tail, line.data() + offset, size - offset);
            bits = chunkBits(tail, separator_);
        }
        const uint64_t blank = bits.blanks & ~bits.separators;
        const uint64_t content = ~(bits.separators | blank);
        // The blanks whose nearest non-blank before them is a separator: each
        // run of blanks right after a separator is filled by the carry of
        // adding its first bit to the blanks.
        const uint64_t runFirst = ((bits.separators << 1) | separatorBefore) & blank;
        const uint64_t afterSeparator = bits.separators | (((blank + runFirst) ^ blank) & blank);
        const uint64_t previousContent = (content << 1) | contentBefore;
        const uint64_t fieldStarts = content & ((afterSeparator << 1) | separatorBefore);
        const uint64_t runStarts = content & ~previousContent;
        // A run of content that does not start a field follows blanks inside one.
        blanksInside |= fieldStarts != runStarts;
        field_bits::appendPositions(starts_.data(), starts, fieldStarts, offset);
        field_bits::appendPositions(ends_.data(), ends, ~content & previousContent, offset);
        contentBefore = content >> 63;
        separatorBefore = afterSeparator >> 63;
    }
    count_ = starts;
    if (blanksInside) splitPlainly(whole);
}

void SeparatedFields::splitPlainly(std::string_view line) {
    splitSeparatedFields(line, separator_, plain_);
    for (size_t i = 0; i < plain_.size(); ++i) {
        starts_[i] = static_cast<size_t>(plain_[i].data() - line_);
        ends_[i] = starts_[i] + plain_[i].size();
    }
    count_ = plain_.size();
}

}  // namespace tarnwick
