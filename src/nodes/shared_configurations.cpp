// Configuration order for the side-by-side fits (see
// shared_configurations.hpp).

#include "nodes/shared_configurations.hpp"

#include "nodes/cached_levels.hpp"
#include "nodes/node.hpp"
#include "nodes/scoring_cache.hpp"

namespace tarnwick {

namespace {

struct OrderScratch {
    std::vector<int32_t> work;
    std::vector<uint32_t> cursor;
    std::vector<uint8_t> codes;
};

// One set of buffers per thread, keeping its capacity between calls.
OrderScratch& scratch() {
    thread_local OrderScratch s;
    return s;
}

}  // namespace

void orderByConfiguration(const ScoringCache& cache, const std::map<unsigned, Node*>& base, uint64_t slots,
                          std::vector<uint32_t>& offsets, std::vector<uint32_t>& at) {
    const size_t n = cache.individuals;
    at.clear();
    if (slots <= 1) {
        // Bucket 0 is empty and configuration 1 spans 0 to n, so offsets reads as in the general
        // case.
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
        // A mixed-radix number counted from 1, the lowest parent id varying fastest: with 2 and 3
        // levels, codes 2 and 3 give 1 + 1 * 1 + 2 * 2 = 6.
        for (size_t i = 0; i < n; ++i) work[i] += stride * (static_cast<int32_t>(codes[i]) - 1);
        stride *= static_cast<int32_t>(parent->getNumberOfLevels());
    }
    offsets.assign(slots + 2, 0);
    for (size_t i = 0; i < n; ++i) {
        const int32_t c = work[i];
        work[i] = c >= 1 && static_cast<uint64_t>(c) <= slots ? c : 0;
        ++offsets[static_cast<size_t>(work[i]) + 1];
    }
    // Counts were stored one place up, so the running sum leaves each bucket's start at its own
    // index: configurations 2, 1, 2 give offsets 0, 0, 1, 3 and at 1, 0, 2.
    for (uint64_t b = 1; b <= slots + 1; ++b) offsets[b] += offsets[b - 1];
    // The cursors advance in a copy, so offsets keeps the starts.
    s.cursor.assign(offsets.begin(), offsets.end() - 1);
    at.resize(n);
    for (size_t i = 0; i < n; ++i) at[s.cursor[static_cast<size_t>(work[i])]++] = static_cast<uint32_t>(i);
}

}  // namespace tarnwick
