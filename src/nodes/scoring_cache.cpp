#include "nodes/scoring_cache.hpp"

namespace tarnwick {

const uint8_t* ScoringCache::byteColumn(unsigned id, std::vector<uint8_t>& scratch) const {
    if (id >= codes.size()) return nullptr;
    if (codes[id]) return codes[id];
    if (!isPacked(id)) return nullptr;
    const PackedColumn& column = packed[id];
    scratch.resize(words() * 32);
    uint8_t* out = scratch.data();
    for (size_t w = 0; w < words(); ++w) {
        uint64_t x = column.words[w];
        for (unsigned k = 0; k < 32; ++k, x >>= 2) *out++ = column.fieldCodes[x & 3u];
    }
    scratch.resize(individuals);
    return scratch.data();
}

}  // namespace tarnwick
