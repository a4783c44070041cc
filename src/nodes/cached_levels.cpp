// Level codes of cached discrete variables (see cached_levels.hpp).
//
// On processors with 256-bit vector units, packed words in individual order
// are spread to a byte a field by one shuffle, four shifts and one table
// look-up a word. Positions in another order are first packed into that
// order: for 24 to 32 columns at once, by transposing their words into one
// word an individual, taking those words in position order and transposing
// back; for fewer, by extracting each step's fields (pext), four columns
// side by side, where the processor extracts quickly and the steps are few;
// otherwise by gathering the fields eight at a time. Elsewhere, and with
// LevelDecoding::Plain, byte tables (four fields a byte) and a field read at
// a time. Every path gives the same bytes.

#include "nodes/cached_levels.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "nodes/scoring_cache.hpp"
#include "nodes/wide_vectors.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#define TARNWICK_WIDE_DECODING 1
#endif

namespace tarnwick {

namespace {

std::atomic<LevelDecoding> chosenDecoding{LevelDecoding::Fastest};

bool plainDecoding() { return chosenDecoding.load(std::memory_order_relaxed) == LevelDecoding::Plain; }

// Byte tables of packed decoding (4 fields a byte, their levels), kept by
// the levels of the four fields: SNPs number their levels in the order they
// meet them, so a few orders recur.
struct FieldTable {
    uint32_t key = ~0u;   // the four fields' levels, a byte each
    uint8_t levels[256][4];
};
constexpr size_t kFieldTables = 32;

struct DecodeScratch {
    std::array<FieldTable, kFieldTables> fieldTables;
    std::vector<uint64_t> stream;   // fields packed in position order
    std::vector<uint64_t> rows;     // the fields of several columns, a word an individual
    std::vector<uint64_t> zeros;    // the words of no column
    std::vector<uint32_t> halfRows; // the fields of up to 16 columns, 32 bits an individual
};

DecodeScratch& scratch() {
    thread_local DecodeScratch s;
    return s;
}

// The level of each of the four fields of a packed column (0 above `most`).
using FieldLevels = std::array<uint8_t, 4>;
FieldLevels fieldLevels(const ScoringCache::PackedColumn& column, uint32_t most) {
    FieldLevels field;
    for (unsigned f = 0; f < 4; ++f) field[f] = static_cast<uint8_t>(column.fieldCodes[f] <= most ? column.fieldCodes[f] : 0);
    return field;
}

// Whole words, four fields a byte through the table of these levels.
void plainWords(const uint64_t* words, size_t count, const FieldLevels& field, uint8_t* to) {
    uint32_t key = 0;
    for (unsigned f = 0; f < 4; ++f) key |= uint32_t{field[f]} << (8 * f);
    static_assert(kFieldTables == 32);
    FieldTable& table = scratch().fieldTables[(key * 0x9e3779b1u) >> 27];
    if (table.key != key) {
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned f = 0; f < 4; ++f) table.levels[b][f] = field[(b >> (2 * f)) & 3u];
        table.key = key;
    }
    for (size_t w = 0; w < count; ++w) {
        const uint64_t x = words[w];
        for (unsigned b = 0; b < 8; ++b, to += 4) std::memcpy(to, table.levels[(x >> (8 * b)) & 255u], 4);
    }
}

// The field of individual at[p] at every position, one at a time.
void plainAt(const uint64_t* words, const uint32_t* at, size_t n, const FieldLevels& field, uint8_t* to) {
    for (size_t p = 0; p < n; ++p) {
        const uint32_t i = at[p];
        to[p] = field[(words[i >> 5] >> (2 * (i & 31))) & 3u];
    }
}

#ifdef TARNWICK_WIDE_DECODING
bool hasWideDecoding() { return hasWideVectors(); }
// pext is microcoded, tens of cycles, on AMD families 15h and 17h.
bool hasFastExtraction() {
    static const bool fast = __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
    return fast;
}
// How `columns` packed columns are best put in position order, by their
// cost in tenths of a nanosecond, measured for 2,000 individuals (63 words)
// with bench/level_decoding_bench.cpp, all in proportion to the words:
// extraction takes a step for every run of a word's individuals in one
// shared configuration (about 5 a word and 13 a step, a column), the
// gather a look-up for every 8 individuals (160 a word, a column), and the
// transposes cost the same for any order (870 a word for up to 32 columns,
// 510 for up to 16, and 14 a word a column).
enum class Way { Extract, Gather, Transpose };
Way cheapestWay(size_t columns, const FieldSteps& steps, size_t words) {
    const size_t gather = 160 * words * columns;
    const size_t transpose = columns > 1 ? ((columns <= 16 ? 510 : 870) + 14 * columns) * words : gather;
    const size_t extract = hasFastExtraction() ? (5 * words + 13 * steps.steps().size()) * columns : gather;
    if (transpose < std::min(gather, extract)) return Way::Transpose;
    return extract < gather ? Way::Extract : Way::Gather;
}

// The four fields' levels, for a byte look-up in each half.
[[gnu::target("avx2")]] __m256i levelTable(const FieldLevels& field) {
    uint32_t four;
    std::memcpy(&four, field.data(), 4);
    return _mm256_setr_epi32(static_cast<int>(four), 0, 0, 0, static_cast<int>(four), 0, 0, 0);
}

// Whole words: each of 32 bytes takes the byte of its field (shuffle), is
// shifted to bring its field to the bottom (the shift of its place in its
// group of four), and is looked up among the four levels.
[[gnu::target("avx2")]] void wideWords(const uint64_t* words, size_t stride, size_t count, const FieldLevels& field,
                                       uint8_t* to) {
    const __m256i levels = levelTable(field);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i place0 = _mm256_set1_epi32(0x00000003), place1 = _mm256_set1_epi32(0x00000300);
    const __m256i place2 = _mm256_set1_epi32(0x00030000), place3 = _mm256_set1_epi32(0x03000000);
    for (size_t w = 0; w < count; ++w, to += 32) {
        const __m256i b = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(words[w * stride])), spread);
        const __m256i f = _mm256_or_si256(
            _mm256_or_si256(_mm256_and_si256(b, place0), _mm256_and_si256(_mm256_srli_epi16(b, 2), place1)),
            _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(b, 4), place2), _mm256_and_si256(_mm256_srli_epi16(b, 6), place3)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_shuffle_epi8(levels, f));
    }
}

// The field of individual at[p] at every position, eight positions a
// gather of the 32-bit halves of the words, 32 to a look-up; the tail one
// at a time.
[[gnu::target("avx2")]] void wideAt(const uint64_t* words, const uint32_t* at, size_t n, const FieldLevels& field,
                                    uint8_t* to) {
    const __m256i levels = levelTable(field);
    const __m256i fifteen = _mm256_set1_epi32(15), three = _mm256_set1_epi32(3);
    const __m256i inOrder = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const int* halves = reinterpret_cast<const int*>(words);
    size_t p = 0;
    for (; p + 32 <= n; p += 32) {
        __m256i f[4];
        for (int q = 0; q < 4; ++q) {
            const __m256i i = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + p + 8 * q));
            const __m256i half = _mm256_i32gather_epi32(halves, _mm256_srli_epi32(i, 4), 4);
            f[q] = _mm256_and_si256(_mm256_srlv_epi32(half, _mm256_slli_epi32(_mm256_and_si256(i, fifteen), 1)), three);
        }
        // Packing interleaves the lanes of the four; the permutation puts them back.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(f[0], f[1]), _mm256_packus_epi32(f[2], f[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + p),
                            _mm256_shuffle_epi8(levels, _mm256_permutevar8x32_epi32(bytes, inOrder)));
    }
    plainAt(words, at + p, n - p, field, to + p);
}

// The steps' fields of M columns packed end to end, the columns side by
// side: word w of column m goes to stream[w M + m] (one word more than they
// fill). The steps say where their fields go, so each column's only chain is
// its word being filled.
template <int M>
[[gnu::target("bmi2")]] void extractSteps(const uint64_t* const* words, const FieldSteps::Step* step, size_t count,
                                          uint64_t* stream) {
    const uint64_t* from[M];
    for (int m = 0; m < M; ++m) from[m] = words[m];
    uint64_t acc[M] = {};
    for (size_t s = 0; s < count; ++s) {
        const unsigned fill = step[s].fill;
        const uint64_t keep = uint64_t{step[s].full} - 1;   // all ones unless the word is full
        for (int m = 0; m < M; ++m) {
            const uint64_t bits = _pext_u64(from[m][step[s].word], step[s].mask);
            const uint64_t filled = acc[m] | bits << fill;
            stream[m] = filled;
            // What does not fit (nothing unless the word is full) starts the next.
            acc[m] = ((bits >> 1) >> (63 - fill)) | (filled & keep);
        }
        stream += M * step[s].full;
    }
    for (int m = 0; m < M; ++m) stream[m] = acc[m];
}

// The words of `count` packed columns, then of none (zeros) up to `width`.
void columnWords(const ScoringCache& cache, const CachedColumn* const* columns, int count, int width,
                 const uint64_t** from) {
    std::vector<uint64_t>& zeros = scratch().zeros;
    zeros.assign(cache.words(), 0);
    for (int m = 0; m < width; ++m) from[m] = m < count ? cache.packed[columns[m]->id].words : zeros.data();
}

// Word w of columns first .. first + 3, a 64-bit lane each.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i fourWords(const uint64_t* const* from, int first, size_t w) {
    return _mm256_setr_epi64x(static_cast<long long>(from[first][w]), static_cast<long long>(from[first + 1][w]),
                              static_cast<long long>(from[first + 2][w]), static_cast<long long>(from[first + 3][w]));
}

// The level bytes of each column from the fields in position order, word w
// of column m at stream[w stride + m].
void levelsOfStream(const ScoringCache& cache, const CachedColumn* const* columns, int count, size_t stride,
                    std::vector<uint8_t>* const* out) {
    const size_t words = cache.words();
    const uint64_t* stream = scratch().stream.data();
    for (int m = 0; m < count; ++m) {
        out[m]->resize(words * 32);
        wideWords(stream + m, stride, words, fieldLevels(cache.packed[columns[m]->id], columns[m]->most), out[m]->data());
        out[m]->resize(cache.individuals);
    }
}

// Packed columns in position order, up to kSideBySide at once.
constexpr int kSideBySide = 4;
void extractedLevels(const ScoringCache& cache, const CachedColumn* const* columns, int count, const FieldSteps& steps,
                     std::vector<uint8_t>* const* out) {
    const size_t words = cache.words();
    std::vector<uint64_t>& stream = scratch().stream;
    stream.resize(static_cast<size_t>(count) * (words + 1));
    const uint64_t* from[kSideBySide] = {};
    for (int m = 0; m < count; ++m) from[m] = cache.packed[columns[m]->id].words;
    const FieldSteps::Step* step = steps.steps().data();
    const size_t taken = steps.steps().size();
    switch (count) {
    case 1: extractSteps<1>(from, step, taken, stream.data()); break;
    case 2: extractSteps<2>(from, step, taken, stream.data()); break;
    case 3: extractSteps<3>(from, step, taken, stream.data()); break;
    default: extractSteps<4>(from, step, taken, stream.data()); break;
    }
    levelsOfStream(cache, columns, count, static_cast<size_t>(count), out);
}

// A 32 x 32 matrix of 2-bit fields transposed in place, rows 4g .. 4g + 3
// in v[g] (field e of a row at bits 2e, 2e + 1): blocks of 16, 8, 4, 2 and 1
// fields swapped across the diagonal in turn, rows k and k + j of the
// blocks of j fields being lanes of two vectors for j >= 4, of one for j < 4.
template <int Shift>
[[gnu::target("avx2"), gnu::always_inline]] inline void swapAcross(__m256i& a, __m256i& b, __m256i low) {
    const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(a, Shift), b), low);
    b = _mm256_xor_si256(b, t);
    a = _mm256_xor_si256(a, _mm256_slli_epi64(t, Shift));
}
[[gnu::target("avx2"), gnu::always_inline]] inline void transposeFields(__m256i (&v)[8]) {
    const __m256i low16 = _mm256_set1_epi64x(0x00000000FFFFFFFFll), low8 = _mm256_set1_epi64x(0x0000FFFF0000FFFFll);
    const __m256i low4 = _mm256_set1_epi64x(0x00FF00FF00FF00FFll);
    for (int g = 0; g < 4; ++g) swapAcross<32>(v[g], v[g + 4], low16);
    for (int g : {0, 1, 4, 5}) swapAcross<16>(v[g], v[g + 2], low8);
    for (int g : {0, 2, 4, 6}) swapAcross<8>(v[g], v[g + 1], low4);
    // Rows k, k + 2 (lanes 0, 2 and 1, 3), then k, k + 1 (lanes 0, 1 and 2, 3).
    const __m256i low2 = _mm256_setr_epi64x(0x0F0F0F0F0F0F0F0Fll, 0x0F0F0F0F0F0F0F0Fll, 0, 0);
    const __m256i low1 = _mm256_setr_epi64x(0x3333333333333333ll, 0, 0x3333333333333333ll, 0);
    for (__m256i& x : v) {
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(x, 4), _mm256_permute4x64_epi64(x, 0x4E)), low2);
        x = _mm256_xor_si256(x, _mm256_xor_si256(_mm256_slli_epi64(t, 4), _mm256_permute4x64_epi64(t, 0x4E)));
    }
    for (__m256i& x : v) {
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(x, 2), _mm256_shuffle_epi32(x, 0x4E)), low1);
        x = _mm256_xor_si256(x, _mm256_xor_si256(_mm256_slli_epi64(t, 2), _mm256_shuffle_epi32(t, 0x4E)));
    }
}

// Up to 32 packed columns in position order through the transpose: each
// individual's fields of all the columns in one word (the columns' words
// transposed), those words in position order (gathered), transposed back
// into words of the columns' fields.
constexpr int kTransposed = 32;
[[gnu::target("avx2")]] void transposedLevels(const ScoringCache& cache, const CachedColumn* const* columns, int count,
                                              const std::vector<uint32_t>& at, std::vector<uint8_t>* const* out) {
    const size_t n = cache.individuals, words = cache.words();
    DecodeScratch& s = scratch();
    s.rows.resize(words * 32);
    s.stream.resize(words * kTransposed);
    const uint64_t* from[kTransposed];
    columnWords(cache, columns, count, kTransposed, from);
    __m256i v[8];
    for (size_t w = 0; w < words; ++w) {
        for (int g = 0; g < 8; ++g) v[g] = fourWords(from, 4 * g, w);
        transposeFields(v);
        for (int g = 0; g < 8; ++g) _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.rows.data() + w * 32 + 4 * g), v[g]);
    }
    const long long* rows = reinterpret_cast<const long long*>(s.rows.data());
    for (size_t w = 0; w < words; ++w) {
        const size_t first = w * 32;
        if (first + 32 <= n) {
            for (int g = 0; g < 8; ++g)
                v[g] = _mm256_i32gather_epi64(rows, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at.data() + first + 4 * g)), 8);
        } else {
            uint64_t last[32] = {};
            for (size_t p = first; p < n; ++p) last[p - first] = s.rows[at[p]];
            for (int g = 0; g < 8; ++g) v[g] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + 4 * g));
        }
        transposeFields(v);
        for (int g = 0; g < 8; ++g)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.stream.data() + w * kTransposed + 4 * g), v[g]);
    }
    levelsOfStream(cache, columns, count, kTransposed, out);
}

// The same for up to 16 columns, in halves of words: a word of 32 fields is
// two rows of 16 (32 bits), so the 16 x 16 matrices of 2-bit fields of the
// low and of the high halves are transposed at once, 64-bit lane k of v[g]
// holding row 4g + k of each (low half first). The same routine turns
// columns into individuals and, with rows of positions laid out the same
// way, back.
[[gnu::target("avx2"), gnu::always_inline]] inline void transposeHalves(__m256i (&v)[4]) {
    const __m256i low8 = _mm256_set1_epi32(0x0000FFFF), low4 = _mm256_set1_epi32(0x00FF00FF);
    for (int g = 0; g < 2; ++g) {
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi32(v[g], 16), v[g + 2]), low8);
        v[g + 2] = _mm256_xor_si256(v[g + 2], t);
        v[g] = _mm256_xor_si256(v[g], _mm256_slli_epi32(t, 16));
    }
    for (int g : {0, 2}) {
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi32(v[g], 8), v[g + 1]), low4);
        v[g + 1] = _mm256_xor_si256(v[g + 1], t);
        v[g] = _mm256_xor_si256(v[g], _mm256_slli_epi32(t, 8));
    }
    // Rows k, k + 2 (64-bit lanes 0, 2 and 1, 3), then k, k + 1 (lanes 0, 1 and 2, 3).
    const __m256i low2 = _mm256_setr_epi32(0x0F0F0F0F, 0x0F0F0F0F, 0x0F0F0F0F, 0x0F0F0F0F, 0, 0, 0, 0);
    const __m256i low1 = _mm256_setr_epi32(0x33333333, 0x33333333, 0, 0, 0x33333333, 0x33333333, 0, 0);
    for (__m256i& x : v) {
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi32(x, 4), _mm256_permute4x64_epi64(x, 0x4E)), low2);
        x = _mm256_xor_si256(x, _mm256_xor_si256(_mm256_slli_epi32(t, 4), _mm256_permute4x64_epi64(t, 0x4E)));
    }
    for (__m256i& x : v) {
        const __m256i t = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi32(x, 2), _mm256_shuffle_epi32(x, 0x4E)), low1);
        x = _mm256_xor_si256(x, _mm256_xor_si256(_mm256_slli_epi32(t, 2), _mm256_shuffle_epi32(t, 0x4E)));
    }
}

// Positions first .. first + 31 laid out for transposeHalves: 32-bit lane
// 2k of v[g] the row at position 4g + k, lane 2k + 1 that at 16 + 4g + k.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i interleavedRows(const uint32_t* index, int g) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + 4 * g));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(index + 16 + 4 * g));
    return _mm256_set_m128i(_mm_unpackhi_epi32(low, high), _mm_unpacklo_epi32(low, high));
}

constexpr int kHalfTransposed = 16;
[[gnu::target("avx2")]] void halfTransposedLevels(const ScoringCache& cache, const CachedColumn* const* columns, int count,
                                                  const std::vector<uint32_t>& at, std::vector<uint8_t>* const* out) {
    const size_t n = cache.individuals, words = cache.words();
    DecodeScratch& s = scratch();
    s.halfRows.resize(words * 32);
    s.stream.resize(words * kHalfTransposed);
    const uint64_t* from[kHalfTransposed];
    columnWords(cache, columns, count, kHalfTransposed, from);
    const __m256i evenFirst = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    __m256i v[4];
    for (size_t w = 0; w < words; ++w) {
        for (int g = 0; g < 4; ++g) v[g] = fourWords(from, 4 * g, w);
        transposeHalves(v);
        // Lane 2k of v[g]: individual 4g + k; lane 2k + 1: individual 16 + 4g + k.
        uint32_t* row = s.halfRows.data() + w * 32;
        for (int g = 0; g < 4; ++g) {
            const __m256i split = _mm256_permutevar8x32_epi32(v[g], evenFirst);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * g), _mm256_castsi256_si128(split));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16 + 4 * g), _mm256_extracti128_si256(split, 1));
        }
    }
    const int* rows = reinterpret_cast<const int*>(s.halfRows.data());
    for (size_t w = 0; w < words; ++w) {
        const size_t first = w * 32;
        if (first + 32 <= n) {
            for (int g = 0; g < 4; ++g) v[g] = _mm256_i32gather_epi32(rows, interleavedRows(at.data() + first, g), 4);
        } else {
            uint32_t last[32] = {};
            for (size_t p = first; p < n; ++p) last[p - first] = s.halfRows[at[p]];
            for (int g = 0; g < 4; ++g) v[g] = interleavedRows(last, g);
        }
        transposeHalves(v);
        // 64-bit lane k of v[g]: the word of column 4g + k.
        for (int g = 0; g < 4; ++g)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(s.stream.data() + w * kHalfTransposed + 4 * g), v[g]);
    }
    levelsOfStream(cache, columns, count, kHalfTransposed, out);
}
#else
// (Never called: there are no wide vectors to decode with.)
bool hasWideDecoding() { return false; }
enum class Way { Extract, Gather, Transpose };
Way cheapestWay(size_t, const FieldSteps&, size_t) { return Way::Gather; }
void wideWords(const uint64_t*, size_t, size_t, const FieldLevels&, uint8_t*) {}
void wideAt(const uint64_t*, const uint32_t*, size_t, const FieldLevels&, uint8_t*) {}
constexpr int kSideBySide = 1, kTransposed = 1;
void transposedLevels(const ScoringCache&, const CachedColumn* const*, int, const std::vector<uint32_t>&,
                      std::vector<uint8_t>* const*) {}
constexpr int kHalfTransposed = 1;
void halfTransposedLevels(const ScoringCache&, const CachedColumn* const*, int, const std::vector<uint32_t>&,
                          std::vector<uint8_t>* const*) {}
void extractedLevels(const ScoringCache&, const CachedColumn* const*, int, const FieldSteps&, std::vector<uint8_t>* const*) {}
#endif

}  // namespace

void FieldSteps::build(const std::vector<uint32_t>& at) {
    steps_.clear();
    uint32_t previous = 0;
    unsigned bits = 0, fill = 0;   // of the last step, and before it
    for (const uint32_t i : at) {
        const uint32_t word = i >> 5;
        if (steps_.empty() || word != steps_.back().word || i <= previous) {
            if (!steps_.empty()) {
                steps_.back().full = fill + bits >= 64;
                fill = (fill + bits) & 63;
            }
            steps_.push_back({0, word, static_cast<uint8_t>(fill), 0});
            bits = 0;
        }
        steps_.back().mask |= uint64_t{3} << (2 * (i & 31));
        bits += 2;
        previous = i;
    }
    if (!steps_.empty()) steps_.back().full = fill + bits >= 64;
}

void setLevelDecoding(LevelDecoding decoding) { chosenDecoding.store(decoding, std::memory_order_relaxed); }

void decodeCachedLevels(const ScoringCache& cache, unsigned id, uint32_t most, std::vector<uint8_t>& out) {
    static const std::vector<uint32_t> inOrder;
    static const FieldSteps noSteps;
    decodeCachedLevelsAt(cache, id, most, inOrder, noSteps, out);
}

void decodeCachedLevelsAt(const ScoringCache& cache, unsigned id, uint32_t most, const std::vector<uint32_t>& at,
                          const FieldSteps& steps, std::vector<uint8_t>& out) {
    const size_t n = cache.individuals;
    if (const uint8_t* codes = cache.codes[id]) {
        out.resize(n);
        // (A comparison rather than a table: the copy runs many bytes at a time.)
        const uint8_t top = static_cast<uint8_t>(std::min<uint32_t>(most, 255));
        uint8_t* to = out.data();
        if (at.empty()) {
            for (size_t i = 0; i < n; ++i) to[i] = codes[i] <= top ? codes[i] : 0;
        } else {
            const uint32_t* from = at.data();
            for (size_t p = 0; p < n; ++p) to[p] = codes[from[p]] <= top ? codes[from[p]] : 0;
        }
        return;
    }
    const ScoringCache::PackedColumn& column = cache.packed[id];
    const FieldLevels field = fieldLevels(column, most);
    const size_t words = cache.words();
    // Whole words of 32 positions; the tail is cut off.
    out.resize(words * 32);
    uint8_t* to = out.data();
    if (plainDecoding() || !hasWideDecoding()) {
        if (at.empty()) plainWords(column.words, words, field, to);
        else plainAt(column.words, at.data(), n, field, to);
    } else if (at.empty()) {
        wideWords(column.words, 1, words, field, to);
    } else if (cheapestWay(1, steps, words) == Way::Extract) {
        const CachedColumn self{id, most};
        const CachedColumn* columns[1] = {&self};
        std::vector<uint8_t>* outs[1] = {&out};
        extractedLevels(cache, columns, 1, steps, outs);
    } else {
        wideAt(column.words, at.data(), n, field, to);
    }
    out.resize(n);
}

void countCachedLevels(const ScoringCache& cache, unsigned id, uint32_t most, uint32_t* counts) {
    const FieldLevels field = fieldLevels(cache.packed[id], most);
    const std::array<uint32_t, 4> total = cache.fieldTotals(id);
    std::fill(counts, counts + 4, 0u);
    for (unsigned f = 0; f < 4; ++f)
        if (field[f] >= 1 && field[f] <= 4) counts[field[f] - 1] += total[f];
}

void decodeCachedLevelsAt(const ScoringCache& cache, const std::vector<CachedColumn>& columns,
                          const std::vector<uint32_t>& at, const FieldSteps& steps,
                          std::vector<std::vector<uint8_t>>& out) {
    if (at.empty() || plainDecoding() || !hasWideDecoding()) {
        for (size_t j = 0; j < columns.size(); ++j) decodeCachedLevelsAt(cache, columns[j].id, columns[j].most, at, steps, out[j]);
        return;
    }
    // The packed ones 32 at a time; byte columns one at a time.
    const CachedColumn* batch[kTransposed];
    std::vector<uint8_t>* outs[kTransposed];
    auto decode = [&](int taken) {
        switch (cheapestWay(static_cast<size_t>(taken), steps, cache.words())) {
        case Way::Transpose:
            if (taken <= kHalfTransposed) halfTransposedLevels(cache, batch, taken, at, outs);
            else transposedLevels(cache, batch, taken, at, outs);
            break;
        case Way::Extract:
            for (int m = 0; m < taken; m += kSideBySide)
                extractedLevels(cache, batch + m, std::min(kSideBySide, taken - m), steps, outs + m);
            break;
        case Way::Gather:
            for (int m = 0; m < taken; ++m) decodeCachedLevelsAt(cache, batch[m]->id, batch[m]->most, at, steps, *outs[m]);
            break;
        }
    };
    int taken = 0;
    for (size_t j = 0; j < columns.size(); ++j) {
        if (cache.codes[columns[j].id]) {
            decodeCachedLevelsAt(cache, columns[j].id, columns[j].most, at, steps, out[j]);
            continue;
        }
        batch[taken] = &columns[j];
        outs[taken] = &out[j];
        if (++taken == kTransposed) {
            decode(taken);
            taken = 0;
        }
    }
    if (taken) decode(taken);
}

}  // namespace tarnwick
