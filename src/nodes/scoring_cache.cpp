/*
 * Reads discrete columns held as 2-bit fields: one method expands a column into byte codes, the
 * other counts the rows holding each field value. Expansion is redone on every call into the
 * caller's buffer, while the counts are kept in one atomic word per column, which threads scoring
 * from the same cache share.
 */
#include "nodes/scoring_cache.hpp"

#include "nodes/wide_vectors.hpp"

namespace tarnwick {

const uint8_t* ScoringCache::byteColumn(unsigned id, std::vector<uint8_t>& scratch) const {
    if (id >= codes.size()) return nullptr;
    if (codes[id]) return codes[id];
    if (!isPacked(id)) return nullptr;
    const PackedColumn& column = packed[id];
    // Rounded up to whole words because the loop writes 32 codes for each: 40 individuals write 64
    // bytes, and the later shrink to 40 leaves the storage in place.
    scratch.resize(words() * 32);
    uint8_t* out = scratch.data();
    for (size_t w = 0; w < words(); ++w) {
        uint64_t x = column.words[w];
        for (unsigned k = 0; k < 32; ++k, x >>= 2) *out++ = column.fieldCodes[x & 3u];
    }
    scratch.resize(individuals);
    return scratch.data();
}

namespace {

// Of n packed fields: how many have the low bit set (fields 1 and 3), how
// many the high bit (2 and 3), how many both; bits past the last are left out.
[[gnu::always_inline]] inline void sumBits(const uint64_t* words, size_t n, uint64_t& low, uint64_t& high, uint64_t& both) {
    constexpr uint64_t kLow = 0x5555555555555555ull;
    const size_t count = (n + 31) / 32;
    for (size_t w = 0; w < count; ++w) {
        uint64_t x = words[w];
        // For n = 40 the last word keeps its low 16 bits. A full last word skips the mask, as a
        // shift by 64 would be undefined.
        if (w + 1 == count && n % 32) x &= (uint64_t{1} << (2 * (n % 32))) - 1;
        const uint64_t l = x & kLow, h = (x >> 1) & kLow;
        low += static_cast<uint64_t>(__builtin_popcountll(l));
        high += static_cast<uint64_t>(__builtin_popcountll(h));
        both += static_cast<uint64_t>(__builtin_popcountll(l & h));
    }
}
void bitTotals(const uint64_t* words, size_t n, uint64_t& low, uint64_t& high, uint64_t& both) { sumBits(words, n, low, high, both); }
#if defined(__x86_64__)
// May contain popcnt instructions, so it is called only after the processor check in fieldTotals.
[[gnu::target("popcnt")]] void fastBitTotals(const uint64_t* words, size_t n, uint64_t& low, uint64_t& high, uint64_t& both) {
    sumBits(words, n, low, high, both);
}
#endif

}  // namespace

std::array<uint32_t, 4> ScoringCache::fieldTotals(unsigned id) const {
    constexpr unsigned kBits = 21;
    constexpr uint64_t kKnown = uint64_t{1} << 63, kField = (uint64_t{1} << kBits) - 1;
    // Kept only while three totals fit their bits.
    const bool keep = individuals <= kField;
    if (keep) {
        // The new words start at zero, which lacks the known bit. The array is sized once, so
        // packed must have its final length by the first call.
        std::call_once(totalsMade_, [&] { totals_ = std::make_unique<std::atomic<uint64_t>[]>(packed.size()); });
        // Relaxed order suffices: one word carries the entire result, and threads that race store
        // the same value.
        const uint64_t known = totals_[id].load(std::memory_order_relaxed);
        if (known & kKnown) {
            std::array<uint32_t, 4> total;
            for (unsigned f = 0; f < 3; ++f) total[f] = static_cast<uint32_t>((known >> (kBits * f)) & kField);
            total[3] = static_cast<uint32_t>(individuals - total[0] - total[1] - total[2]);
            return total;
        }
    }
    uint64_t low = 0, high = 0, both = 0;
#if defined(__x86_64__)
    if (hasPopulationCount()) fastBitTotals(packed[id].words, individuals, low, high, both);
    else
#endif
        bitTotals(packed[id].words, individuals, low, high, both);
    // Fields 0, 1, 3, 3 give low 3, high 2, both 2, hence totals 1, 1, 0, 2.
    const std::array<uint32_t, 4> total = {static_cast<uint32_t>(individuals - low - high + both),
                                           static_cast<uint32_t>(low - both), static_cast<uint32_t>(high - both),
                                           static_cast<uint32_t>(both)};
    if (keep)
        totals_[id].store(kKnown | total[0] | uint64_t{total[1]} << kBits | uint64_t{total[2]} << (2 * kBits),
                          std::memory_order_relaxed);
    return total;
}

}  // namespace tarnwick
