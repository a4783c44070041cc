#include "models/bnlearn/scoring_cache_builder.hpp"

#include <algorithm>
#include <atomic>
#include <limits>

#include "data/code_vector.hpp"
#include "data/data.hpp"
#include "frame/parallel_items.hpp"
#include "frame/thread_count.hpp"
#include "network/network.hpp"
#include "nodes/discrete_node.hpp"

namespace tarnwick {

namespace {

// Centred sums of products of the columns over n rows, in blocks of rows so
// the inner products run over short contiguous stretches.
void centredCrossProducts(const std::vector<const double*>& columns, size_t n, std::vector<double>& means,
                          std::vector<double>& out) {
    const size_t m = columns.size();
    means.assign(m, 0.0);
    for (size_t a = 0; a < m; ++a) {
        double sum = 0;
        for (size_t i = 0; i < n; ++i) sum += columns[a][i];
        means[a] = n ? sum / static_cast<double>(n) : 0.0;
    }
    out.assign(m * m, 0.0);
    constexpr size_t kBlock = 512;
    std::vector<double> block(m * kBlock);
    for (size_t start = 0; start < n; start += kBlock) {
        const size_t len = std::min(kBlock, n - start);
        for (size_t a = 0; a < m; ++a) {
            double* row = &block[a * kBlock];
            const double* x = columns[a] + start;
            for (size_t i = 0; i < len; ++i) row[i] = x[i] - means[a];
        }
        for (size_t a = 0; a < m; ++a) {
            const double* ra = &block[a * kBlock];
            for (size_t b = a; b < m; ++b) {
                const double* rb = &block[b * kBlock];
                double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
                size_t i = 0;
                for (; i + 4 <= len; i += 4) {
                    s0 += ra[i] * rb[i];
                    s1 += ra[i + 1] * rb[i + 1];
                    s2 += ra[i + 2] * rb[i + 2];
                    s3 += ra[i + 3] * rb[i + 3];
                }
                for (; i < len; ++i) s0 += ra[i] * rb[i];
                out[a * m + b] += (s0 + s1) + (s2 + s3);
            }
        }
    }
    for (size_t a = 0; a < m; ++a)
        for (size_t b = 0; b < a; ++b) out[a * m + b] = out[b * m + a];
}

// Whether the node leaves out the individuals the cache is built without.
bool sameExcluded(const Node& node, const ScoringCache& cache) {
    return cache.isFor(node.excludedIndividuals, node.excludedGeneration);
}

// The discrete columns the cache can hold: one-byte codes over every
// individual, with the cache's excluded individuals.
bool cacheableCodes(const Node& node, size_t n, const ScoringCache& cache) {
    const DiscreteData* d = static_cast<const DiscreteNode&>(node).data;
    return d->values.width() == 1 && d->values.size() == n && sameExcluded(node, cache);
}

// For a network without continuous nodes: merges each run of included
// individuals whose codes agree in every cacheable column into its first
// individual, with the run's length as weight (a run longer than the
// largest weight is split). Left as it is (no weights) when that would save
// less than an eighth of the rows.
void mergeEqualRuns(const Network& network, size_t n, std::vector<uint32_t>& included, ScoringCache& cache) {
    std::vector<ScoringCache::Weight>& weights = cache.weights;
    weights.clear();
    if (!network.continuousNodes.empty() || included.size() < 2) return;
    std::vector<const uint8_t*> columns;
    for (const auto& [id, node] : network.discreteNodes) {
        // Packed columns (SNPs) are cached row by row: no runs are merged.
        if (static_cast<const DiscreteNode*>(node)->data->values.isPacked()) return;
        if (!cacheableCodes(*node, n, cache)) continue;
        static_cast<const DiscreteNode*>(node)->data->values.visit([&](auto span) {
            if constexpr (sizeof(span[0]) == 1) columns.push_back(span.data());
        });
    }
    if (columns.empty()) return;
    // joins[k]: included individual k joins the run of the one before it.
    constexpr unsigned kLongestRun = std::numeric_limits<ScoringCache::Weight>::max();
    std::vector<uint8_t> joins(included.size(), 0);
    size_t runs = 1;
    unsigned length = 1;
    for (size_t k = 1; k < included.size(); ++k) {
        const uint32_t a = included[k - 1], b = included[k];
        bool same = length < kLongestRun;
        for (size_t c = 0; same && c < columns.size(); ++c) same = columns[c][a] == columns[c][b];
        joins[k] = same;
        length = same ? length + 1 : 1;
        runs += !same;
    }
    if (runs * 8 > included.size() * 7) return;
    std::vector<uint32_t> kept;
    kept.reserve(runs);
    weights.reserve(runs);
    for (size_t k = 0; k < included.size(); ++k) {
        if (joins[k]) {
            ++weights.back();
        } else {
            kept.push_back(included[k]);
            weights.push_back(1);
        }
    }
    included.swap(kept);
}

// Enters a packed column: the data's words when nobody is left out, else a
// packed copy of the included individuals' fields, into `owned` (null when
// nobody is left out). Columns with a field of an included individual that is not a level (missing,
// through a stale list of left-out individuals) are not cached. Columns of
// different ids may be entered on different threads at once.
void cachePacked(ScoringCache& cache, unsigned id, const PackedCodes& codes, unsigned levels,
                 const std::vector<uint32_t>* included, std::vector<uint64_t>* owned) {
    const size_t n = cache.individuals;
    const size_t words = cache.words();
    const uint64_t* source = codes.words();
    if (included) {
        owned->assign(words, 0);
        for (size_t k = 0; k < n; ++k) (*owned)[k / 32] |= uint64_t{codes.field((*included)[k])} << (2 * (k % 32));
        source = owned->data();
    }
    for (unsigned f = 0; f < 4; ++f) {
        const unsigned code = codes.fieldCodes()[f];
        if (code >= 1 && code <= levels) continue;
        for (size_t w = 0; w < words; ++w) {
            uint64_t valid = ~uint64_t{0};
            if (w + 1 == words && n % 32) valid = (uint64_t{1} << (2 * (n % 32))) - 1;
            if (packedFieldsEqual(source[w], f) & valid) return;
        }
    }
    cache.packed[id] = {source, codes.fieldCodes()};
}

}  // namespace

std::unique_ptr<ScoringCache> buildScoringCache(const Network& network) {
    static std::atomic<uint64_t> generations{0};
    auto cache = std::make_unique<ScoringCache>();
    cache->generation = ++generations;
    if (network.nodes.empty()) return cache;
    const Node& first = *network.nodes.begin()->second;
    cache->excluded = first.excludedIndividuals;
    cache->excludedGeneration = first.excludedGeneration;
    if (!cache->excluded) return cache;
    const BitVector& excluded = *cache->excluded;
    const size_t n = excluded.size();
    std::vector<uint32_t> included;
    included.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!excluded[i]) included.push_back(static_cast<uint32_t>(i));
    mergeEqualRuns(network, n, included, *cache);
    const bool compact = included.size() != n;
    // Included individuals that are the first rows, one row each (an
    // analysis copy's sample with padding rows after it): the columns can be
    // the data's own, read no further than the last included row.
    const bool prefix = cache->weights.empty() && (included.empty() || included.back() + 1 == included.size());
    cache->individuals = included.size();

    const unsigned maxId = network.nodes.rbegin()->first;
    cache->codes.assign(maxId + 1, nullptr);
    cache->values.assign(maxId + 1, nullptr);
    cache->crossIndex.assign(maxId + 1, -1);
    cache->fittedFromCache.assign(maxId + 1, 0);
    cache->ownedCodes.reserve(network.discreteNodes.size());
    cache->ownedValues.reserve(network.continuousNodes.size());

    cache->packed.assign(maxId + 1, {});
    cache->levelMasks.assign(maxId + 1, {});
    // The discrete nodes the cache holds: the packed ones (every SNP of a
    // genome study) are entered on the threads, the others after them.
    std::vector<const Node*> packed, others;
    // The level masks serve only the counting of a node with a packed parent.
    bool anyPacked = false;
    for (const auto& [id, node] : network.discreteNodes) {
        const DiscreteData* d = static_cast<const DiscreteNode*>(node)->data;
        anyPacked = anyPacked || d->values.isPacked();
        if (d->values.size() != n || !sameExcluded(*node, *cache)) continue;
        (d->values.isPacked() ? packed : others).push_back(node);
    }
    if (compact) cache->ownedPacked.resize(packed.size());
    constexpr size_t kColumnsPerItem = 1024;
    forEachItem((packed.size() + kColumnsPerItem - 1) / kColumnsPerItem, threadCount(), [&](unsigned, size_t item) {
        const size_t last = std::min(packed.size(), (item + 1) * kColumnsPerItem);
        for (size_t k = item * kColumnsPerItem; k < last; ++k) {
            const DiscreteData* d = static_cast<const DiscreteNode*>(packed[k])->data;
            cachePacked(*cache, packed[k]->nodeId, d->values.packed(), d->numberOfLevels(), compact ? &included : nullptr,
                        compact ? &cache->ownedPacked[k] : nullptr);
        }
    });
    for (const Node* node : others) {
        const unsigned id = node->nodeId;
        const DiscreteData* d = static_cast<const DiscreteNode*>(node)->data;
        if (!cacheableCodes(*node, n, *cache)) continue;
        const uint8_t* column = nullptr;
        d->values.visit([&](auto span) {
            if constexpr (sizeof(span[0]) == 1)
                if (prefix) column = reinterpret_cast<const uint8_t*>(span.data());
        });
        if (!column) {
            std::vector<uint8_t>& copied = cache->ownedCodes.emplace_back(included.size());
            d->values.visit([&](auto span) {
                for (size_t k = 0; k < included.size(); ++k) copied[k] = static_cast<uint8_t>(span[included[k]]);
            });
            column = copied.data();
        }
        const size_t rows = included.size();
        // Only columns whose codes are all levels (1 .. r) can index a count table.
        uint8_t smallest = std::numeric_limits<uint8_t>::max(), largest = 0;
        for (size_t k = 0; k < rows; ++k) {
            smallest = std::min(smallest, column[k]);
            largest = std::max(largest, column[k]);
        }
        if (smallest >= 1 && largest <= d->numberOfLevels()) {
            cache->codes[id] = column;
            if (anyPacked && d->numberOfLevels() <= ScoringCache::kMaskLevels) {
                std::vector<uint64_t>& masks = cache->levelMasks[id];
                const size_t words = cache->words();
                masks.assign(d->numberOfLevels() * words, 0);
                for (size_t k = 0; k < rows; ++k)
                    masks[(column[k] - 1u) * words + k / 32] |= uint64_t{1} << (2 * (k % 32));
            }
        }
    }
    std::vector<const double*> columns;
    for (const auto& [id, node] : network.continuousNodes) {
        const CtsData* d = node->getCtsData();
        if (!d || d->values.size() != n || !sameExcluded(*node, *cache)) continue;
        if (compact && !prefix) {
            std::vector<double>& column = cache->ownedValues.emplace_back(included.size());
            for (size_t k = 0; k < included.size(); ++k) column[k] = d->values[included[k]];
            cache->values[id] = column.data();
        } else {
            cache->values[id] = d->values.data();
        }
        cache->crossIndex[id] = static_cast<int>(columns.size());
        columns.push_back(cache->values[id]);
    }
    cache->crossSize = columns.size();
    centredCrossProducts(columns, cache->individuals, cache->means, cache->centred);
    return cache;
}

}  // namespace tarnwick
