// Level codes of cached discrete variables (see cached_levels.hpp).
//
// On processors with 256-bit vector units, packed words in individual order
// are spread to a byte a field by one shuffle, four shifts and one table
// look-up a word. Positions in another order are first packed into that
// order by extracting each step's fields (pext), four columns side by side,
// where the processor extracts quickly and the steps are few; otherwise
// their fields are gathered eight at a time. Elsewhere, and with
// LevelDecoding::Plain, byte tables (four fields a byte) and a field read at
// a time. Every path gives the same bytes.

#include "nodes/cached_levels.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "nodes/scoring_cache.hpp"

#if defined(__x86_64__) || defined(__i386__)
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
bool hasWideDecoding() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
// pext is microcoded, tens of cycles, on AMD families 15h and 17h.
bool hasFastExtraction() {
    static const bool fast = __builtin_cpu_supports("bmi2") && !__builtin_cpu_is("amdfam15h") && !__builtin_cpu_is("amdfam17h");
    return fast;
}
// Extraction takes a step for every run of a word's individuals in one
// shared configuration, the gather one look-up for every 8 individuals:
// with 2,000 individuals extraction is the faster up to about 10 steps a
// word (bench/level_decoding_bench.cpp).
constexpr size_t kMostStepsAWord = 10;
bool extractionPays(const FieldSteps& steps, size_t words) {
    return hasFastExtraction() && steps.steps().size() <= kMostStepsAWord * words;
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
[[gnu::target("avx2")]] void wideWords(const uint64_t* words, size_t count, const FieldLevels& field, uint8_t* to) {
    const __m256i levels = levelTable(field);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                            4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7);
    const __m256i place0 = _mm256_set1_epi32(0x00000003), place1 = _mm256_set1_epi32(0x00000300);
    const __m256i place2 = _mm256_set1_epi32(0x00030000), place3 = _mm256_set1_epi32(0x03000000);
    for (size_t w = 0; w < count; ++w, to += 32) {
        const __m256i b = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(words[w])), spread);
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

// The steps' fields of M columns packed end to end into their streams (one
// word more than they fill), the columns side by side: the steps say where
// their fields go, so each column's only chain is its word being filled.
template <int M>
[[gnu::target("bmi2")]] void extractSteps(const uint64_t* const* words, const FieldSteps::Step* step, size_t count,
                                          uint64_t* const* stream) {
    uint64_t acc[M] = {};
    size_t out = 0;
    for (size_t s = 0; s < count; ++s) {
        const unsigned fill = step[s].fill;
        const uint64_t keep = uint64_t{step[s].full} - 1;   // all ones unless the word is full
        for (int m = 0; m < M; ++m) {
            const uint64_t bits = _pext_u64(words[m][step[s].word], step[s].mask);
            const uint64_t filled = acc[m] | bits << fill;
            stream[m][out] = filled;
            // What does not fit (nothing unless the word is full) starts the next.
            acc[m] = ((bits >> 1) >> (63 - fill)) | (filled & keep);
        }
        out += step[s].full;
    }
    for (int m = 0; m < M; ++m) stream[m][out] = acc[m];
}

// Packed columns in position order, up to kSideBySide at once.
constexpr int kSideBySide = 4;
void extractedLevels(const ScoringCache& cache, const CachedColumn* const* columns, int count, const FieldSteps& steps,
                     std::vector<uint8_t>* const* out) {
    const size_t words = cache.words();
    std::vector<uint64_t>& stream = scratch().stream;
    stream.resize(kSideBySide * (words + 1));
    const uint64_t* from[kSideBySide] = {};
    uint64_t* to[kSideBySide] = {};
    for (int m = 0; m < count; ++m) {
        from[m] = cache.packed[columns[m]->id].words;
        to[m] = stream.data() + static_cast<size_t>(m) * (words + 1);
    }
    const FieldSteps::Step* step = steps.steps().data();
    const size_t taken = steps.steps().size();
    switch (count) {
    case 1: extractSteps<1>(from, step, taken, to); break;
    case 2: extractSteps<2>(from, step, taken, to); break;
    case 3: extractSteps<3>(from, step, taken, to); break;
    default: extractSteps<4>(from, step, taken, to); break;
    }
    for (int m = 0; m < count; ++m) {
        out[m]->resize(words * 32);
        wideWords(to[m], words, fieldLevels(cache.packed[columns[m]->id], columns[m]->most), out[m]->data());
        out[m]->resize(cache.individuals);
    }
}
#else
// (Never called: there are no wide vectors to decode with.)
bool hasWideDecoding() { return false; }
bool extractionPays(const FieldSteps&, size_t) { return false; }
void wideWords(const uint64_t*, size_t, const FieldLevels&, uint8_t*) {}
void wideAt(const uint64_t*, const uint32_t*, size_t, const FieldLevels&, uint8_t*) {}
constexpr int kSideBySide = 1;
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
        wideWords(column.words, words, field, to);
    } else if (extractionPays(steps, words)) {
        const CachedColumn self{id, most};
        const CachedColumn* columns[1] = {&self};
        std::vector<uint8_t>* outs[1] = {&out};
        extractedLevels(cache, columns, 1, steps, outs);
    } else {
        wideAt(column.words, at.data(), n, field, to);
    }
    out.resize(n);
}

void decodeCachedLevelsAt(const ScoringCache& cache, const std::vector<CachedColumn>& columns,
                          const std::vector<uint32_t>& at, const FieldSteps& steps,
                          std::vector<std::vector<uint8_t>>& out) {
    if (at.empty() || plainDecoding() || !hasWideDecoding() || !extractionPays(steps, cache.words())) {
        for (size_t j = 0; j < columns.size(); ++j) decodeCachedLevelsAt(cache, columns[j].id, columns[j].most, at, steps, out[j]);
        return;
    }
    // The packed ones side by side.
    const CachedColumn* batch[kSideBySide];
    std::vector<uint8_t>* outs[kSideBySide];
    int taken = 0;
    for (size_t j = 0; j < columns.size(); ++j) {
        if (cache.codes[columns[j].id]) {
            decodeCachedLevelsAt(cache, columns[j].id, columns[j].most, at, steps, out[j]);
            continue;
        }
        batch[taken] = &columns[j];
        outs[taken] = &out[j];
        if (++taken == kSideBySide) {
            extractedLevels(cache, batch, taken, steps, outs);
            taken = 0;
        }
    }
    if (taken) extractedLevels(cache, batch, taken, steps, outs);
}

}  // namespace tarnwick
