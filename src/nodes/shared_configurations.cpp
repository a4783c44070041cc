// Level codes and configuration order for the side-by-side fits (see
// shared_configurations.hpp).

#include "nodes/shared_configurations.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "nodes/node.hpp"
#include "nodes/scoring_cache.hpp"

namespace tarnwick {

namespace {

// Byte tables of packed decoding (4 fields a byte, their levels), kept by
// the levels of the four fields: SNPs number their levels in the order they
// meet them, so a few orders recur.
struct FieldTable {
    uint32_t key = ~0u;   // the four fields' levels, a byte each
    uint8_t levels[256][4];
};
constexpr size_t kFieldTables = 32;

struct OrderScratch {
    std::array<FieldTable, kFieldTables> fieldTables;
    std::vector<int32_t> work;
    std::vector<uint32_t> cursor;
    std::vector<uint8_t> codes;
};

OrderScratch& scratch() {
    thread_local OrderScratch s;
    return s;
}

}  // namespace

void decodeCachedLevels(const ScoringCache& cache, unsigned id, uint32_t most, std::vector<uint8_t>& out) {
    const size_t n = cache.individuals;
    if (const uint8_t* codes = cache.codes[id]) {
        out.resize(n);
        // (A comparison rather than a table: the copy runs many bytes at a time.)
        const uint8_t top = static_cast<uint8_t>(std::min<uint32_t>(most, 255));
        uint8_t* to = out.data();
        for (size_t i = 0; i < n; ++i) to[i] = codes[i] <= top ? codes[i] : 0;
        return;
    }
    const ScoringCache::PackedColumn& column = cache.packed[id];
    uint8_t field[4];
    uint32_t key = 0;
    for (unsigned f = 0; f < 4; ++f) {
        field[f] = static_cast<uint8_t>(column.fieldCodes[f] <= most ? column.fieldCodes[f] : 0);
        key |= uint32_t{field[f]} << (8 * f);
    }
    static_assert(kFieldTables == 32);
    FieldTable& table = scratch().fieldTables[(key * 0x9e3779b1u) >> 27];
    if (table.key != key) {
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned f = 0; f < 4; ++f) table.levels[b][f] = field[(b >> (2 * f)) & 3u];
        table.key = key;
    }
    // Whole words (32 individuals), four fields a byte; the tail is cut off.
    const size_t words = cache.words();
    out.resize(words * 32);
    uint8_t* to = out.data();
    for (size_t w = 0; w < words; ++w) {
        const uint64_t x = column.words[w];
        for (unsigned b = 0; b < 8; ++b, to += 4) std::memcpy(to, table.levels[(x >> (8 * b)) & 255u], 4);
    }
    out.resize(n);
}

void orderByConfiguration(const ScoringCache& cache, const std::map<unsigned, Node*>& base, uint64_t slots,
                          std::vector<uint32_t>& offsets, std::vector<uint32_t>& at) {
    const size_t n = cache.individuals;
    at.clear();
    if (slots <= 1) {
        offsets.assign({0, 0, static_cast<uint32_t>(n)});
        return;
    }
    OrderScratch& s = scratch();
    s.work.assign(n, 1);
    int32_t* work = s.work.data();
    int32_t stride = 1;
    for (const auto& [id, parent] : base) {
        if (!parent->isDiscrete) continue;
        decodeCachedLevels(cache, id, 255, s.codes);
        const uint8_t* codes = s.codes.data();
        for (size_t i = 0; i < n; ++i) work[i] += stride * (static_cast<int32_t>(codes[i]) - 1);
        stride *= static_cast<int32_t>(parent->getNumberOfLevels());
    }
    offsets.assign(slots + 2, 0);
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = work[i];
        work[i] = c >= 1 && static_cast<uint64_t>(c) <= slots ? c : 0;
        ++offsets[static_cast<size_t>(work[i]) + 1];
    }
    for (uint64_t b = 1; b <= slots + 1; ++b) offsets[b] += offsets[b - 1];
    s.cursor.assign(offsets.begin(), offsets.end() - 1);
    at.resize(n);
    for (size_t i = 0; i < n; ++i) at[s.cursor[static_cast<size_t>(work[i])]++] = static_cast<uint32_t>(i);
}

}  // namespace tarnwick
