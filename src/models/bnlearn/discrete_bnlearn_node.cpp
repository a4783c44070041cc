// Discrete nodes of bnlearn networks: counting, scores and simulation.
//
// Counting is one pass per variable over contiguous code arrays: the
// configuration index of every individual is built column by column in a
// scratch array (excluded individuals sent to slot 0, which no configuration
// uses) and then histogrammed into a flat count table. Very large
// configuration spaces are counted by sorting instead, so memory stays
// proportional to the number of individuals.
//
// The candidates of a search are counted from the search's cache in one
// fused pass over their columns, with two shortcuts that give the same
// counts: a node with one parent takes the pair's counts transposed when the
// other way round was counted already, and a candidate that adds one parent
// to the parents the node has in the network counts a kept column of those
// parents' configurations together with the added parent's codes, in one
// pass with the parents that the candidates after it add to the same node.

#include "models/bnlearn/discrete_bnlearn_node.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <mutex>
#include <type_traits>
#include <unordered_map>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/bnlearn/scoring_cache_builder.hpp"
#include "models/bnlearn/simulation_levels.hpp"
#include "nodes/configuration_count.hpp"
#include "nodes/wide_vectors.hpp"

namespace tarnwick {

namespace {

// The individuals of a level mask whose packed field is f, over `words`
// words (a mask holds no bits past the last individual): with the
// processor's population count where it has one, the portable one else.
[[gnu::always_inline]] inline uint32_t countMasked(const uint64_t* mask, const uint64_t* packed, size_t words, unsigned f) {
    uint32_t count = 0;
    for (size_t w = 0; w < words; ++w)
        count += static_cast<uint32_t>(__builtin_popcountll(mask[w] & packedFieldsEqual(packed[w], f)));
    return count;
}
uint32_t portableMaskedCount(const uint64_t* mask, const uint64_t* packed, size_t words, unsigned f) {
    return countMasked(mask, packed, words, f);
}
#if defined(__x86_64__)
[[gnu::target("popcnt")]] uint32_t fastMaskedCount(const uint64_t* mask, const uint64_t* packed, size_t words, unsigned f) {
    return countMasked(mask, packed, words, f);
}
#endif
uint32_t maskedFieldCount(const uint64_t* mask, const uint64_t* packed, size_t words, unsigned f) {
#if defined(__x86_64__)
    if (hasPopulationCount()) return fastMaskedCount(mask, packed, words, f);
#endif
    return portableMaskedCount(mask, packed, words, f);
}

std::vector<uint64_t>& scratchIndexes() {
    thread_local std::vector<uint64_t> scratch;
    return scratch;
}

std::vector<uint32_t>& scratchLanes() {
    thread_local std::vector<uint32_t> scratch;
    return scratch;
}

std::vector<uint32_t>& scratchCounts() {
    thread_local std::vector<uint32_t> scratch;
    return scratch;
}

// The flat count table of the counting in progress, by configuration index.
std::vector<uint32_t>& scratchFlatCounts() {
    thread_local std::vector<uint32_t> scratch;
    return scratch;
}

std::vector<uint32_t>& scratchJoint() {
    thread_local std::vector<uint32_t> scratch;
    return scratch;
}

// Candidates with at least this many digits (the node and its discrete
// parents) count over a kept base column when they add one parent.
constexpr size_t kBaseDigits = 3;

// The joint counts of the pairs of variables counted on this thread under
// the cache of one generation: (node id << 32 | parent id) -> counts by
// (node code - 1) + (node levels) * (parent code - 1). A pair's counts with
// the roles swapped are the same numbers, transposed.
// Beyond kMostPairCounts counts in all, pairs are counted without being kept.
struct PairCounts {
    static constexpr size_t kMostPairCounts = size_t{1} << 22;
    uint64_t generation = 0;
    size_t kept = 0;
    std::unordered_map<uint64_t, std::vector<uint32_t>> tables;
};

PairCounts& pairCounts(uint64_t generation) {
    thread_local PairCounts store;
    if (store.generation != generation) {
        store.tables.clear();
        store.kept = 0;
        store.generation = generation;
    }
    return store;
}

// index[i] += stride * (code[i] - 1), for codes of any width.
void addDigit(std::vector<uint64_t>& index, const CodeVector& codes, uint64_t stride) {
    codes.visit([&](auto span) {
        const size_t n = std::min(index.size(), span.size());
        uint64_t* out = index.data();
        for (size_t i = 0; i < n; ++i) out[i] += stride * (static_cast<uint64_t>(span[i]) - 1);
    });
}

// Individuals with a missing code can only be counted through a stale list of
// excluded individuals; they never reach a count.
void excludeMissing(std::vector<uint64_t>& index, const CodeVector& codes) {
    codes.visit([&](auto span) {
        const size_t n = std::min(index.size(), span.size());
        for (size_t i = 0; i < n; ++i)
            if (span[i] == 0) index[i] = 0;
    });
}

// The base columns this thread keeps (see countOnBase): the 0-based
// configurations of a node and some of its parents for every row of the
// cache of one generation. A few, the least recently used replaced, so that
// memory stays a few columns a thread however many nodes a search scores.
struct BaseColumn {
    uint64_t generation = 0;
    unsigned nodeId = 0;
    std::vector<unsigned> parentIds;
    // In 16 bits when the base has at most 65,536 configurations, else in 32.
    std::vector<uint16_t> narrow;
    std::vector<uint32_t> wide;
    uint64_t lastUse = 0;
};

BaseColumn& baseColumnFor(uint64_t generation, unsigned nodeId, const unsigned* ids, size_t count, bool& found) {
    constexpr size_t kKept = 4;
    thread_local BaseColumn kept[kKept];
    thread_local uint64_t uses = 0;
    BaseColumn* oldest = &kept[0];
    for (BaseColumn& b : kept) {
        if (b.generation == generation && b.nodeId == nodeId && b.parentIds.size() == count &&
            std::equal(ids, ids + count, b.parentIds.begin())) {
            b.lastUse = ++uses;
            found = true;
            return b;
        }
        if (b.lastUse < oldest->lastUse) oldest = &b;
    }
    oldest->generation = generation;
    oldest->nodeId = nodeId;
    oldest->parentIds.assign(ids, ids + count);
    oldest->lastUse = ++uses;
    found = false;
    return *oldest;
}

// The counts of parents added to one base (see countAdded) that this thread
// counted in a joint pass before they were asked: the base's node and held
// parents under the cache of one generation, the added parents and their
// counts by base + B * (code - 1). Replaced by every joint pass.
struct JointCounts {
    uint64_t generation = 0;
    unsigned nodeId = 0;
    std::vector<unsigned> held;
    std::vector<unsigned> ids;
    std::vector<std::vector<uint32_t>> tables;

    bool matches(uint64_t g, unsigned node, const unsigned* heldIds, size_t h) const {
        return generation == g && nodeId == node && held.size() == h && std::equal(heldIds, heldIds + h, held.begin());
    }
};

JointCounts& jointCounts() {
    thread_local JointCounts store;
    return store;
}

// Parents counted in one joint pass, and the largest joint table: small
// enough for its four lanes to stay in the first-level cache.
constexpr size_t kMostJointParents = 6;
constexpr uint64_t kMostJointTable = 1024;

uint64_t pairKey(unsigned node, unsigned parent) { return static_cast<uint64_t>(node) << 32 | parent; }

// Counts into four interleaved tables, so that successive increments of one
// count do not wait on each other, summed afterwards. Rows of a weighted
// cache count with their weights.
class LaneHistogram {
public:
    static constexpr size_t kLanes = 4;
    explicit LaneHistogram(size_t tableSize) : size_(tableSize), lanes_(scratchLanes()) {
        lanes_.assign(kLanes * tableSize, 0);
    }
    uint32_t* lane(size_t k) { return lanes_.data() + k * size_; }

    template <class IndexOf>
    void count(size_t n, const ScoringCache::Weight* w, IndexOf indexOf) {
        uint32_t* l0 = lane(0);
        uint32_t* l1 = lane(1);
        uint32_t* l2 = lane(2);
        uint32_t* l3 = lane(3);
        size_t i = 0;
        if (w) {
            for (; i + 4 <= n; i += 4) {
                l0[indexOf(i)] += w[i];
                l1[indexOf(i + 1)] += w[i + 1];
                l2[indexOf(i + 2)] += w[i + 2];
                l3[indexOf(i + 3)] += w[i + 3];
            }
            for (; i < n; ++i) l0[indexOf(i)] += w[i];
            return;
        }
        for (; i + 4 <= n; i += 4) {
            ++l0[indexOf(i)];
            ++l1[indexOf(i + 1)];
            ++l2[indexOf(i + 2)];
            ++l3[indexOf(i + 3)];
        }
        for (; i < n; ++i) ++l0[indexOf(i)];
    }

    void sumInto(std::vector<uint32_t>& out) const {
        out.resize(size_);
        const uint32_t* l = lanes_.data();
        for (size_t t = 0; t < size_; ++t) out[t] = l[t] + l[t + size_] + l[t + 2 * size_] + l[t + 3 * size_];
    }

private:
    size_t size_;
    std::vector<uint32_t>& lanes_;
};

// The joint counts of a base column and M code columns: index base + the
// sum of stride * (code - 1). The indexes of a block of rows are worked out
// first, in a loop without dependences that the compiler runs on vector
// registers (16-bit indexes whenever the table allows), and then counted.
template <size_t M, class Base, class Index>
void countJointly(LaneHistogram& lanes, size_t n, const ScoringCache::Weight* w, const Base* base,
                  const uint8_t* const* columns, const uint32_t* strides) {
    constexpr size_t kBlock = 512;
    Index index[kBlock];
    const uint8_t* c[M];
    Index s[M];
    Index offset = 0;
    for (size_t j = 0; j < M; ++j) {
        c[j] = columns[j];
        s[j] = static_cast<Index>(strides[j]);
        offset = static_cast<Index>(offset + s[j]);
    }
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t len = std::min(kBlock, n - start);
        const Base* b = base + start;
        // Unsigned arithmetic wraps, so base - offset + sum of stride * code is the index.
        for (size_t i = 0; i < len; ++i) {
            Index t = static_cast<Index>(b[i] - offset);
            for (size_t j = 0; j < M; ++j) t = static_cast<Index>(t + s[j] * c[j][start + i]);
            index[i] = t;
        }
        lanes.count(len, w ? w + start : nullptr, [&](size_t i) { return index[i]; });
    }
}

template <size_t M>
void countJointlyOn(LaneHistogram& lanes, size_t n, const ScoringCache::Weight* w, const uint16_t* narrow,
                    const uint32_t* wide,
                    uint64_t table, const uint8_t* const* columns, const uint32_t* strides) {
    if (narrow && table <= 65536) countJointly<M, uint16_t, uint16_t>(lanes, n, w, narrow, columns, strides);
    else if (narrow) countJointly<M, uint16_t, uint32_t>(lanes, n, w, narrow, columns, strides);
    else countJointly<M, uint32_t, uint32_t>(lanes, n, w, wide, columns, strides);
}

// A node with one parent: the pair's counts transposed from those of the
// parent with this node as its parent, when this thread counted them under
// the cache of the same generation.
bool transposedPair(const PairCounts& store, unsigned nodeId, unsigned parentId, uint32_t r, uint32_t parentLevels,
                    std::vector<uint32_t>& flat) {
    auto swapped = store.tables.find(pairKey(parentId, nodeId));
    if (swapped == store.tables.end()) return false;
    const std::vector<uint32_t>& t = swapped->second;
    flat.assign(static_cast<size_t>(r) * parentLevels + 1, 0);
    for (uint32_t p = 0; p < parentLevels; ++p)
        for (uint32_t c = 0; c < r; ++c) flat[1 + c + r * p] = t[p + parentLevels * c];
    return true;
}

void keepPair(PairCounts& store, unsigned nodeId, unsigned parentId, const std::vector<uint32_t>& counts) {
    if (store.kept + counts.size() > PairCounts::kMostPairCounts) return;
    if (store.tables.emplace(pairKey(nodeId, parentId), counts).second) store.kept += counts.size();
}

}  // namespace

void DiscreteBNLearnNode::clearModel() {
    observed_.clear();
    countsFromMaps_ = false;
    tooManyConfigurations_ = false;
    mapsValid_ = false;
    if (freeMemory()) {
        std::vector<std::pair<uint64_t, uint32_t>>().swap(observed_);
        countMaps_.reset();
    }
}

// Counts from the cache's one-byte code columns of the included individuals:
// index = own code + r * (mixed-radix number of the parents' codes), with the
// usual configuration indexes once the constant of the 1-based codes is taken
// off. Up to three discrete parents are counted in one fused pass.
bool DiscreteBNLearnNode::countFromCache(const ScoringCache& cache) {
    std::vector<uint32_t>& flatCounts = scratchFlatCounts();
    if (nodeId >= cache.codes.size() || !cache.isFor(excludedIndividuals, excludedGeneration)) return false;
    // Packed columns are read as bytes through scratch columns, except for
    // the one-SNP-parent case, which counts on the packed fields, and a
    // packed node without discrete parents (every SNP of a default
    // network), which takes the totals of its fields.
    thread_local std::vector<uint8_t> decoded[8];
    const uint8_t* columns[8];
    uint32_t radices[8];
    size_t digits = 0;
    unsigned packedParent = 0;
    const bool ownPacked = !cache.codes[nodeId] && cache.isPacked(nodeId);
    columns[digits] = ownPacked ? nullptr : cache.byteColumn(nodeId, decoded[digits]);
    if (!ownPacked && !columns[digits]) return false;
    radices[digits++] = getNumberOfLevels();
    uint64_t configurations = getNumberOfLevels();
    for (const auto& [id, parent] : parents) {
        if (!parent->isDiscrete) continue;
        if (digits == 8 || id >= cache.codes.size()) return false;
        if (cache.isPacked(id)) packedParent = id;
        radices[digits] = parent->getNumberOfLevels();
        columns[digits++] = nullptr;
        configurations *= parent->getNumberOfLevels();
    }
    const bool onePackedParent =
        digits == 2 && packedParent && !cache.levelMasks[nodeId].empty() && cache.weights.empty();
    const bool packedLevels = digits == 1 && ownPacked && cache.weights.empty();
    if (ownPacked && !packedLevels) columns[0] = cache.byteColumn(nodeId, decoded[0]);
    {
        size_t d = 1;
        for (const auto& [id, parent] : parents) {
            if (!parent->isDiscrete) continue;
            if (!onePackedParent) {
                columns[d] = cache.byteColumn(id, decoded[d]);
                if (!columns[d]) return false;
            }
            ++d;
        }
    }
    if (configurations > 4 * static_cast<uint64_t>(cache.individuals) + 4096 || configurations >= (uint64_t{1} << 31))
        return false;
    // What is kept between candidates is kept for a cache of a generation.
    const bool keeps = !onePackedParent && cache.generation != 0;
    if (keeps && (digits >= kBaseDigits || (digits == 2 && baseParents)) &&
        countOnBase(cache, columns, radices, digits, configurations))
        return true;
    if (keeps && digits == 2) {
        countPair(cache, columns, radices, configurations);
        return true;
    }

    // With 1-based codes, sum of stride * code = configuration index + offset,
    // where offset = (sum of the strides) - 1.
    uint32_t strides[8];
    strides[0] = 1;
    for (size_t d = 1; d < digits; ++d) strides[d] = strides[d - 1] * radices[d - 1];
    uint32_t offset = 0;
    for (size_t d = 0; d < digits; ++d) offset += strides[d];
    offset -= 1;

    const size_t n = cache.individuals;
    const size_t tableSize = configurations + 1 + static_cast<uint64_t>(offset);
    // Rows of a weighted cache stand for runs of equal individuals.
    const ScoringCache::Weight* w = cache.weights.empty() ? nullptr : cache.weights.data();
    LaneHistogram lanes(tableSize);
    uint32_t* l0 = lanes.lane(0);
    auto histogram = [&](auto indexOf) { lanes.count(n, w, indexOf); };
    const uint8_t* c0 = columns[0];
    if (onePackedParent) {
        // Individuals at level l with a parent field f: the popcount of the
        // level's mask and the field's matches, word by word.
        const ScoringCache::PackedColumn& snp = cache.packed[packedParent];
        const std::vector<uint64_t>& masks = cache.levelMasks[nodeId];
        const size_t words = cache.words();
        const uint32_t r = radices[0], s1 = strides[1];
        for (unsigned f = 0; f < 4; ++f) {
            const uint32_t g = snp.fieldCodes[f];
            if (g < 1 || g > radices[1]) continue;   // a field no included individual has
            for (uint32_t l = 1; l <= r; ++l) {
                l0[l + s1 * g] += maskedFieldCount(masks.data() + (l - 1) * words, snp.words, words, f);
            }
        }
        digits = 0;   // counted
    }
    if (packedLevels) {
        // Individuals at level g: the cache's total of the rows of its field.
        const std::array<uint32_t, 4> totals = cache.fieldTotals(nodeId);
        for (unsigned f = 0; f < 4; ++f) {
            const uint32_t g = cache.packed[nodeId].fieldCodes[f];
            if (g < 1 || g > radices[0]) continue;   // a field no included individual has
            l0[g] += totals[f];
        }
        digits = 0;   // counted
    }
    switch (digits) {
    case 0:
        break;
    case 1:
        histogram([&](size_t i) { return c0[i]; });
        break;
    case 2: {
        const uint8_t* c1 = columns[1];
        const uint32_t s1 = strides[1];
        histogram([&](size_t i) { return c0[i] + s1 * c1[i]; });
        break;
    }
    case 3: {
        const uint8_t *c1 = columns[1], *c2 = columns[2];
        const uint32_t s1 = strides[1], s2 = strides[2];
        histogram([&](size_t i) { return c0[i] + s1 * c1[i] + s2 * c2[i]; });
        break;
    }
    case 4: {
        const uint8_t *c1 = columns[1], *c2 = columns[2], *c3 = columns[3];
        const uint32_t s1 = strides[1], s2 = strides[2], s3 = strides[3];
        histogram([&](size_t i) { return c0[i] + s1 * c1[i] + s2 * c2[i] + s3 * c3[i]; });
        break;
    }
    default: {
        std::vector<uint64_t>& index = scratchIndexes();
        index.assign(n, 0);
        for (size_t d = 0; d < digits; ++d) {
            const uint8_t* c = columns[d];
            const uint64_t s = strides[d];
            for (size_t i = 0; i < n; ++i) index[i] += s * c[i];
        }
        histogram([&](size_t i) { return index[i]; });
        break;
    }
    }
    lanes.sumInto(flatCounts);
    // Shift to the 1-based configuration indexes.
    if (offset) std::copy(flatCounts.begin() + offset, flatCounts.end(), flatCounts.begin());
    flatCounts.resize(configurations + 1);
    collectObserved(configurations);
    return true;
}

// A candidate that adds one parent P to the parents H of the node it stands
// for (baseParents): the rows' 0-based configurations over the node and H,
// base = (own code - 1) + r * (mixed-radix number of H's codes - 1), are
// summed once while H stays and kept; each such candidate then counts
// base + B * (P's code - 1), with B the size of the base's configurations,
// and the counts are moved to their usual indexes, where P is the digit of
// its place among the parents by id. The same counts, in a pass over two
// columns instead of one per parent. With H empty the candidate is a pair,
// whose counts may be the other way round's transposed.
bool DiscreteBNLearnNode::countOnBase(const ScoringCache& cache, const uint8_t* const* columns,
                                      const uint32_t* radices, size_t digits, uint64_t configurations) {
    std::vector<uint32_t>& flatCounts = scratchFlatCounts();
    if (!baseParents) return false;
    unsigned ids[8], held[8];
    size_t k = 0, h = 0;
    for (const auto& [id, parent] : parents)
        if (parent->isDiscrete) ids[k++] = id;
    for (const auto& [id, parent] : *baseParents) {
        if (!parent->isDiscrete) continue;
        if (h + 1 >= digits) return false;
        held[h++] = id;
    }
    if (h + 1 != k) return false;
    // The position of the added parent among the candidate's.
    size_t extra = k;
    for (size_t i = 0, j = 0; i < k; ++i) {
        if (j < h && ids[i] == held[j]) ++j;
        else if (extra == k) extra = i;
        else return false;
    }
    if (extra == k) return false;

    const uint32_t r = radices[0];
    const uint32_t levels = radices[extra + 1];
    PairCounts* pairs = h == 0 ? &pairCounts(cache.generation) : nullptr;
    if (pairs && transposedPair(*pairs, nodeId, ids[0], r, levels, flatCounts)) {
        collectObserved(configurations);
        return true;
    }

    const size_t n = cache.individuals;
    uint32_t baseSize = r;
    for (size_t d = 1; d < digits; ++d)
        if (d != extra + 1) baseSize *= radices[d];
    bool found = false;
    BaseColumn& kept = baseColumnFor(cache.generation, nodeId, held, h, found);
    if (!found) {
        auto build = [&](auto& column) {
            using Value = typename std::remove_reference_t<decltype(column)>::value_type;
            column.resize(n);
            Value* base = column.data();
            const uint8_t* c0 = columns[0];
            for (size_t i = 0; i < n; ++i) base[i] = static_cast<Value>(c0[i] - 1u);
            uint32_t stride = r;
            for (size_t d = 1; d < digits; ++d) {
                if (d == extra + 1) continue;
                const uint8_t* c = columns[d];
                for (size_t i = 0; i < n; ++i) base[i] = static_cast<Value>(base[i] + stride * (c[i] - 1u));
                stride *= radices[d];
            }
        };
        if (baseSize <= 65536) {
            kept.wide.clear();
            build(kept.narrow);
        } else {
            kept.narrow.clear();
            build(kept.wide);
        }
    }

    std::vector<uint32_t>& counts = scratchCounts();
    countAdded(cache, kept.narrow.empty() ? nullptr : kept.narrow.data(), kept.wide.data(), baseSize, held, h,
               ids[extra], columns[extra + 1], levels, counts);
    if (pairs) keepPair(*pairs, nodeId, ids[0], counts);

    // Index t = own + r * (low + lowSize * high) + B * p, for the parents of
    // H below P (low) and above it (high), goes to 1 + own + r * (low +
    // lowSize * (p + levels * high)): blocks of r * lowSize counts.
    uint32_t lowSize = 1;
    for (size_t d = 1; d <= extra; ++d) lowSize *= radices[d];
    const uint32_t block = r * lowSize;
    const uint32_t highs = baseSize / block;
    flatCounts.assign(configurations + 1, 0);
    for (uint32_t p = 0; p < levels; ++p)
        for (uint32_t high = 0; high < highs; ++high)
            std::copy_n(counts.begin() + (static_cast<size_t>(p) * baseSize + static_cast<size_t>(high) * block), block,
                        flatCounts.begin() + (1 + static_cast<size_t>(block) * (p + static_cast<size_t>(levels) * high)));
    collectObserved(configurations);
    return true;
}

// The counts of base + B * (code of the added parent - 1) over the rows of
// the cache. When the candidates to come add other parents to the same
// base (upcomingParents), some of them are counted in the same pass: the
// joint counts of the base and up to kMostJointParents code columns, as long
// as that table stays small, give each column's counts with the base by
// summing over the others. Every row is read once for several candidates,
// and the counts are the same whole numbers as counting each on its own.
void DiscreteBNLearnNode::countAdded(const ScoringCache& cache, const uint16_t* narrow, const uint32_t* wide,
                                     uint32_t baseSize,
                                     const unsigned* held, size_t h, unsigned addedId, const uint8_t* added,
                                     uint32_t levels, std::vector<uint32_t>& counts) {
    JointCounts& joint = jointCounts();
    if (joint.matches(cache.generation, nodeId, held, h))
        for (size_t j = 0; j < joint.ids.size(); ++j)
            if (joint.ids[j] == addedId) {
                counts = joint.tables[j];
                if (ScoringCache::verify) {
                    const std::lock_guard<std::mutex> lock(ScoringCache::verifyMutex);
                    ++ScoringCache::countsShared;
                }
                return;
            }

    const size_t n = cache.individuals;
    const ScoringCache::Weight* w = cache.weights.empty() ? nullptr : cache.weights.data();
    const uint8_t* columns[kMostJointParents];
    uint32_t radix[kMostJointParents];
    unsigned counted[kMostJointParents];
    size_t m = 0;
    columns[m] = added;
    radix[m] = levels;
    counted[m++] = addedId;
    uint64_t table = static_cast<uint64_t>(baseSize) * levels;
    const PairCounts* pairs = h == 0 ? &pairCounts(cache.generation) : nullptr;
    if (upcomingParents) {
        for (const Node* p : *upcomingParents) {
            if (m == kMostJointParents) break;
            const unsigned id = p->nodeId;
            if (!p->isDiscrete || id == nodeId || id >= cache.codes.size() || !cache.codes[id]) continue;
            if (std::find(held, held + h, id) != held + h || std::find(counted, counted + m, id) != counted + m)
                continue;
            // A pair counted the other way round is transposed, not counted.
            if (pairs && pairs->tables.count(pairKey(id, nodeId))) continue;
            const uint64_t grown = table * p->getNumberOfLevels();
            if (grown > kMostJointTable || 2 * grown > n) continue;
            columns[m] = cache.codes[id];
            radix[m] = p->getNumberOfLevels();
            counted[m++] = id;
            table = grown;
        }
    }

    uint32_t strides[kMostJointParents];
    uint32_t stride = baseSize;
    for (size_t j = 0; j < m; ++j) {
        strides[j] = stride;
        stride *= radix[j];
    }
    LaneHistogram lanes(table);
    switch (m) {
    case 1: countJointlyOn<1>(lanes, n, w, narrow, wide, table, columns, strides); break;
    case 2: countJointlyOn<2>(lanes, n, w, narrow, wide, table, columns, strides); break;
    case 3: countJointlyOn<3>(lanes, n, w, narrow, wide, table, columns, strides); break;
    case 4: countJointlyOn<4>(lanes, n, w, narrow, wide, table, columns, strides); break;
    case 5: countJointlyOn<5>(lanes, n, w, narrow, wide, table, columns, strides); break;
    default: countJointlyOn<kMostJointParents>(lanes, n, w, narrow, wide, table, columns, strides); break;
    }
    if (m == 1) {
        lanes.sumInto(counts);
        return;
    }
    std::vector<uint32_t>& all = scratchJoint();
    lanes.sumInto(all);
    // Each column's counts with the base: the joint counts summed over the
    // other columns, a block of B counts at a time.
    joint.generation = cache.generation;
    joint.nodeId = nodeId;
    joint.held.assign(held, held + h);
    joint.ids.assign(counted, counted + m);
    joint.tables.resize(m);
    for (size_t j = 0; j < m; ++j) joint.tables[j].assign(static_cast<size_t>(baseSize) * radix[j], 0);
    uint32_t digit[kMostJointParents] = {};
    for (size_t o = 0; o < table / baseSize; ++o) {
        const uint32_t* from = all.data() + o * baseSize;
        for (size_t j = 0; j < m; ++j) {
            uint32_t* to = joint.tables[j].data() + static_cast<size_t>(digit[j]) * baseSize;
            for (uint32_t b = 0; b < baseSize; ++b) to[b] += from[b];
        }
        for (size_t j = 0; j < m && ++digit[j] == radix[j]; ++j) digit[j] = 0;
    }
    counts = joint.tables[0];
}

// A node with one discrete parent: the pair's counts, transposed from those
// of the parent with this node as its parent when this thread counted them
// under the same cache, else counted and kept.
void DiscreteBNLearnNode::countPair(const ScoringCache& cache, const uint8_t* const* columns, const uint32_t* radices,
                                    uint64_t configurations) {
    std::vector<uint32_t>& flatCounts = scratchFlatCounts();
    unsigned parentId = 0;
    for (const auto& [id, parent] : parents)
        if (parent->isDiscrete) parentId = id;
    PairCounts& store = pairCounts(cache.generation);
    const uint32_t r = radices[0];
    if (!transposedPair(store, nodeId, parentId, r, radices[1], flatCounts)) {
        const uint8_t* c0 = columns[0];
        const uint8_t* c1 = columns[1];
        LaneHistogram lanes(configurations);
        lanes.count(cache.individuals, cache.weights.empty() ? nullptr : cache.weights.data(),
                    [&](size_t i) { return c0[i] - 1u - r + r * c1[i]; });
        std::vector<uint32_t>& counts = scratchCounts();
        lanes.sumInto(counts);
        flatCounts.assign(configurations + 1, 0);
        std::copy(counts.begin(), counts.end(), flatCounts.begin() + 1);
        keepPair(store, nodeId, parentId, counts);
    }
    collectObserved(configurations);
}

void DiscreteBNLearnNode::collectObserved(uint64_t configurations) {
    const uint32_t* counts = scratchFlatCounts().data();
    for (uint64_t c = 1; c <= configurations; ++c)
        if (counts[c]) observed_.emplace_back(c, counts[c]);
    for (const auto& [c, m] : observed_) dataCount += m;
}

void DiscreteBNLearnNode::countConfigurations(const ScoringCache* cache) {
    std::vector<uint32_t>& flatCounts = scratchFlatCounts();
    dataCount = 0;
    observed_.clear();
    countsFromMaps_ = false;
    mapsValid_ = false;
    const size_t n = data->values.size();
    const uint64_t r = getNumberOfLevels();
    countedLevels_ = static_cast<unsigned>(r);
    countedWithParents_ = !parents.empty();
    tooManyConfigurations_ = false;
    uint64_t product = r;
    for (const auto& [id, parent] : parents)
        if (parent->isDiscrete && !multiplyConfigurations(product, parent->getNumberOfLevels(), UINT64_MAX)) {
            tooManyConfigurations_ = true;
            return;
        }
    if (cache && countFromCache(*cache)) return;

    // Configuration index = own code + r * (mixed-radix number of the parents' levels).
    std::vector<uint64_t>& index = scratchIndexes();
    index.resize(n);
    data->values.visit([&](auto span) {
        for (size_t i = 0; i < n; ++i) index[i] = span[i];
    });
    uint64_t stride = r;
    for (const auto& [id, parent] : parents) {
        if (!parent->isDiscrete) continue;
        const CodeVector& codes = static_cast<DiscreteNode*>(parent)->data->values;
        addDigit(index, codes, stride);
        excludeMissing(index, codes);
        stride *= parent->getNumberOfLevels();
    }
    excludeMissing(index, data->values);
    if (excludedIndividuals) {
        const auto& words = excludedIndividuals->words();
        for (size_t w = 0; w < words.size(); ++w) {
            for (uint64_t bits = words[w]; bits; bits &= bits - 1) {
                size_t i = w * 64 + static_cast<size_t>(__builtin_ctzll(bits));
                if (i < n) index[i] = 0;
            }
        }
    }
    const uint64_t configurations = stride;   // indexes run 1 .. configurations

    if (configurations <= 4 * static_cast<uint64_t>(n) + 4096) {
        flatCounts.assign(configurations + 1, 0);
        uint32_t* counts = flatCounts.data();
        for (size_t i = 0; i < n; ++i)
            if (index[i] <= configurations) ++counts[index[i]];
        collectObserved(configurations);
        return;
    } else {
        std::sort(index.begin(), index.end());
        for (size_t i = 0; i < n;) {
            size_t j = i;
            while (j < n && index[j] == index[i]) ++j;
            if (index[i] != 0) observed_.emplace_back(index[i], static_cast<uint32_t>(j - i));
            i = j;
        }
    }
    for (const auto& [c, m] : observed_) dataCount += m;
}

const DiscreteBNLearnNode::CountMaps& DiscreteBNLearnNode::countMaps() const {
    if (!countMaps_) countMaps_ = std::make_unique<CountMaps>();
    if (!mapsValid_ && !countsFromMaps_) {
        countMaps_->configurationCounts.clear();
        countMaps_->parentConfigurationCounts.clear();
        for (const auto& [c, m] : observed_) {
            countMaps_->configurationCounts[c] = m;
            const uint64_t p = countedWithParents_ ? (c - 1) / countedLevels_ + 1 : 0;
            countMaps_->parentConfigurationCounts[p] += m;
        }
        mapsValid_ = true;
    }
    return *countMaps_;
}

const CountsByConfiguration& DiscreteBNLearnNode::configurationCounts() const {
    return countMaps().configurationCounts;
}

const CountsByConfiguration& DiscreteBNLearnNode::parentConfigurationCounts() const {
    return countMaps().parentConfigurationCounts;
}

double DiscreteBNLearnNode::conditionalProbability(uint64_t configuration, uint64_t parentConfiguration) const {
    const auto& counts = configurationCounts();
    const auto& parentCounts = parentConfigurationCounts();
    auto c = counts.find(configuration);
    auto p = parentCounts.find(parentConfiguration);
    if (c == counts.end() || c->second == 0 || p == parentCounts.end()) return 0.0;
    return static_cast<double>(c->second) / static_cast<double>(p->second);
}

double DiscreteBNLearnNode::prepareAndCalculateScore(const ScoreContext& context) {
    if (context.kind != NetworkKind::BNLearn) fatalError("Wrong kind of network detected, should be \"bnlearn\"!");
    clearModel();
    fitParameters();
    const ScoringCache* cache = context.scoringCache;
    countConfigurations(cache);
    if (cache && ScoringCache::verify) {
        // The counts from the cache must be those of a pass over the data.
        const auto cached = observed_;
        const unsigned cachedCount = dataCount;
        countConfigurations(nullptr);
        const std::lock_guard<std::mutex> lock(ScoringCache::verifyMutex);
        if (cached != observed_ || cachedCount != dataCount) ++ScoringCache::countMismatches;
        ++ScoringCache::countsVerified;
    }
    return calculateScore(context);
}

double DiscreteBNLearnNode::calculateScore(const ScoreContext& context) {
    if (tooManyConfigurations_) return -std::numeric_limits<double>::infinity();
    // Log-likelihood: sum of m * ln(m / u) over the configurations seen, in index order.
    double logLikelihood = 0;
    if (countsFromMaps_) {
        const CountMaps& maps = countMaps();
        for (const auto& [c, m] : maps.configurationCounts) {
            const uint64_t p = parents.empty() ? 0 : (c - 1) / getNumberOfLevels() + 1;
            auto u = maps.parentConfigurationCounts.find(p);
            if (m > 0 && u != maps.parentConfigurationCounts.end() && u->second > 0)
                logLikelihood += m * std::log(static_cast<double>(m) / u->second);
        }
    } else {
        // Configurations of one parent configuration are contiguous in index order.
        const uint64_t r = countedLevels_;
        for (size_t i = 0; i < observed_.size();) {
            // The block of the parent configuration ends before index `end`.
            const uint64_t end = ((observed_[i].first - 1) / r + 1) * r;
            size_t j = i;
            uint64_t u = 0;
            while (j < observed_.size() && observed_[j].first - 1 < end) u += observed_[j++].second;
            for (; i < j; ++i) {
                const double m = observed_[i].second;
                logLikelihood += m * std::log(m / static_cast<double>(u));
            }
        }
    }

    double parentLevels = 1;
    for (const auto& [id, parent] : parents) parentLevels *= parent->getNumberOfLevels();
    const double k = (static_cast<double>(getNumberOfLevels()) - 1) * parentLevels;
    const double n = dataCount;
    switch (context.scoreType) {
    case ScoreType::LogLike: return logLikelihood;
    case ScoreType::BIC: return logLikelihood - 0.5 * std::log(n) * k;
    case ScoreType::BICprob: {
        double score = logLikelihood - 0.5 * std::log(n) * k;
        for (const auto& [id, parent] : parents) score += std::log(context.edgePriors.probability(*parent, *this));
        return score;
    }
    default: return logLikelihood - k;
    }
}

// ---- simulation support ----

std::map<unsigned, double> DiscreteBNLearnNode::distributionFromCounts(unsigned p) {
    const unsigned r = getNumberOfLevels();
    const auto& counts = configurationCounts();
    const auto& parentCounts = parentConfigurationCounts();
    std::map<unsigned, double> cumulative;
    auto u = parentCounts.find(p);
    double running = 0;
    if (u != parentCounts.end()) {
        // The configuration of level i under parent configuration p.
        auto configuration = [&](unsigned i) { return parents.empty() ? uint64_t{i} : i + uint64_t{r} * (p - 1); };
        for (unsigned i = 1; i < r; ++i) {
            auto m = counts.find(configuration(i));
            running += (m == counts.end() ? 0.0 : static_cast<double>(m->second)) / u->second;
            cumulative[i] = running;
        }
    } else {
        // A parent configuration never seen: the node's marginal distribution
        // (key 0 of the totals collects the last level).
        std::map<unsigned, double> totals;
        double total = 0;
        for (const auto& [c, m] : counts) {
            totals[static_cast<unsigned>(c % r)] += m;
            total += m;
        }
        for (unsigned i = 1; i < r; ++i) {
            running += totals[i] / total;
            cumulative[i] = running;
        }
    }
    return cumulative;
}

DiscreteBNLearnNode::Simulation& DiscreteBNLearnNode::simulation() {
    if (!simulation_) simulation_ = std::make_unique<Simulation>();
    return *simulation_;
}

const std::map<unsigned, std::map<unsigned, double>>& DiscreteBNLearnNode::cumulativeProbabilities() const {
    static const std::map<unsigned, std::map<unsigned, double>> none;
    return simulation_ ? simulation_->cumulativeProbabilities : none;
}

const DiscreteBNLearnNode::DrawTable& DiscreteBNLearnNode::drawTableFor(unsigned p) {
    Simulation& s = simulation();
    if (p < kMostDrawSlots && p < s.drawSlots.size() && s.drawSlots[p] != 0) return s.drawTables[s.drawSlots[p] - 1];
    auto found = s.cumulativeProbabilities.find(p);
    if (found == s.cumulativeProbabilities.end())
        found = s.cumulativeProbabilities.emplace(p, distributionFromCounts(p)).first;
    DrawTable table;
    for (const auto& [levelCode, value] : found->second) {
        table.levels.push_back(levelCode);
        table.cumulative.push_back(value);
    }
    // No level qualifying means the level after the last key; an empty map
    // (a node of one level) always gives level 1.
    table.fallback = found->second.empty() ? 1 : found->second.rbegin()->first + 1;
    if (p >= kMostDrawSlots) {
        s.farTable = std::move(table);
        return s.farTable;
    }
    if (p >= s.drawSlots.size()) s.drawSlots.resize(p + 1, 0);
    s.drawTables.push_back(std::move(table));
    s.drawSlots[p] = static_cast<uint32_t>(s.drawTables.size());
    return s.drawTables.back();
}

void DiscreteBNLearnNode::forgetDrawTables() {
    if (!simulation_) return;
    simulation_->drawSlots.clear();
    simulation_->drawTables.clear();
}

void DiscreteBNLearnNode::simulateValue(bool) {
    const unsigned chosen = drawLevel(drawTableFor(parentConfigurationIndex()), nextUniform());
    data->addCode(chosen, false);
    setLevel(chosen);
}

void DiscreteBNLearnNode::setDefaultParameters() {
    // A node made for a variable without data is given its number of levels,
    // named "0", "1", ...; a node with data keeps the levels of its data.
    const unsigned levels = simulatedLevels(*this);
    if (simulationLevels != 0)
        for (unsigned i = 0; i < simulationLevels; ++i) data->setLevelCode(cat(i), i + 1);
    std::map<unsigned, double> defaults;
    if (levels == 3 && data->isSnp) {
        defaults = {{1, 0.25}, {2, 0.75}};
    } else {
        for (unsigned i = 1; i < levels; ++i) defaults[i] = static_cast<double>(i) / levels;
    }
    unsigned configurations = 1;
    for (const auto& [id, parent] : parents)
        if (parent->isDiscrete) configurations *= simulatedLevels(*parent);
    // Configuration indexes start at 1 whenever the node has a parent.
    auto& cumulative = simulation().cumulativeProbabilities;
    if (!parents.empty()) {
        for (unsigned j = 1; j <= configurations; ++j) cumulative[j] = defaults;
    } else {
        cumulative[0] = defaults;
    }
    forgetDrawTables();
}

void DiscreteBNLearnNode::copyFittedModelTo(const std::string&, Node& target, Network&, Network&, bool) {
    target.setCounts(configurationCounts(), parentConfigurationCounts());
}

void DiscreteBNLearnNode::setCounts(const CountsByConfiguration& counts, const CountsByConfiguration& parentCounts) {
    if (!countMaps_) countMaps_ = std::make_unique<CountMaps>();
    countMaps_->configurationCounts = counts;
    countMaps_->parentConfigurationCounts = parentCounts;
    countsFromMaps_ = true;
    mapsValid_ = true;
    tooManyConfigurations_ = false;
    observed_.clear();
    dataCount = 0;
}

void DiscreteBNLearnNode::setCumulativeProbabilities(unsigned parentConfiguration,
                                                     const std::map<unsigned, double>& cumulative) {
    simulation().cumulativeProbabilities[parentConfiguration] = cumulative;
    forgetDrawTables();
}

}  // namespace tarnwick
