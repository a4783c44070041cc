// The levels of the candidates a side-by-side fit takes at once (12 SNPs
// held packed, and 32, 2,000 individuals), in individual order and in the
// order of 3 to 81 shared configurations: the decoding the fits use against the
// plain one (a field read at a time, byte tables in individual order); and
// the level counts of a candidate in 1 to 27 configurations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "nodes/cached_levels.hpp"
#include "nodes/level_counts.hpp"
#include "nodes/scoring_cache.hpp"

using namespace tarnwick;

namespace {

constexpr size_t kIndividuals = 2000, kColumns = 32;

struct Columns {
    std::vector<std::vector<uint64_t>> words;
    ScoringCache cache;
    std::vector<CachedColumn> columns;
    Columns() {
        std::mt19937_64 random(5);
        cache.individuals = kIndividuals;
        cache.codes.assign(kColumns, nullptr);
        cache.packed.resize(kColumns);
        words.resize(kColumns);
        const std::array<std::array<uint8_t, 4>, 3> orders = {{{1, 0, 2, 3}, {2, 0, 1, 3}, {3, 0, 2, 1}}};
        for (unsigned id = 0; id < kColumns; ++id) {
            words[id].resize(cache.words());
            for (uint64_t& w : words[id]) w = random();
            cache.packed[id] = {words[id].data(), orders[id % 3]};
            columns.push_back({id, 3});
        }
    }
};

// Individuals grouped by `slots` random configurations, in order within each.
std::vector<uint32_t> orderOf(unsigned slots) {
    std::vector<uint32_t> at;
    if (slots <= 1) return at;
    std::mt19937_64 random(slots);
    std::vector<unsigned> slot(kIndividuals);
    for (unsigned& s : slot) s = 1 + static_cast<unsigned>(random() % slots);
    at.resize(kIndividuals);
    for (uint32_t i = 0; i < kIndividuals; ++i) at[i] = i;
    std::stable_sort(at.begin(), at.end(), [&](uint32_t a, uint32_t b) { return slot[a] < slot[b]; });
    return at;
}

void decodeLevels(benchmark::State& state, LevelDecoding decoding) {
    static const Columns data;
    const std::vector<uint32_t> at = orderOf(static_cast<unsigned>(state.range(0)));
    const size_t taken = static_cast<size_t>(state.range(1));
    const std::vector<CachedColumn> columns(data.columns.begin(), data.columns.begin() + static_cast<long>(taken));
    FieldSteps steps;
    steps.build(at);
    std::vector<std::vector<uint8_t>> out(taken);
    setLevelDecoding(decoding);
    for (auto _ : state) {
        decodeCachedLevelsAt(data.cache, columns, at, steps, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setLevelDecoding(LevelDecoding::Fastest);
    state.counters["ns/candidate"] =
        benchmark::Counter(static_cast<double>(state.iterations() * taken), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The level counts of one candidate in each of `slots` equal runs of
// positions: all at once (of 4 levels, or of its 3), and each run counted
// on its own.
template <bool Together>
void levelCounts(benchmark::State& state) {
    const uint64_t slots = static_cast<uint64_t>(state.range(0));
    const unsigned most = static_cast<unsigned>(state.range(1));   // levels counted
    std::mt19937_64 random(9);
    std::vector<uint8_t> levels(kIndividuals);
    for (uint8_t& l : levels) l = static_cast<uint8_t>(1 + random() % 3);
    std::vector<uint32_t> offsets(slots + 2, 0), counts((slots + 1) * 4);
    for (uint64_t b = 1; b <= slots + 1; ++b) offsets[b] = static_cast<uint32_t>((b - 1) * kIndividuals / slots);
    for (auto _ : state) {
        if (Together) {
            countLevelsByConfiguration(levels.data(), offsets.data(), slots, counts.data(), most);
        } else {
            for (uint64_t b = 1; b <= slots; ++b) {
                uint32_t byLevel[5];
                countLevelCodes(levels.data() + offsets[b], offsets[b + 1] - offsets[b], byLevel);
                std::copy(byLevel + 1, byLevel + 5, counts.data() + b * 4);
            }
        }
        benchmark::DoNotOptimize(counts.data());
        benchmark::ClobberMemory();
    }
}
void BM_LevelCountsOfCandidate(benchmark::State& state) { levelCounts<true>(state); }
void BM_LevelCountsOfCandidateRunByRun(benchmark::State& state) { levelCounts<false>(state); }

// The same over 100,000 SNPs (50 MB of packed words, each SNP's words
// allocated on their own, as the store holds them), 12 at a time in SNP
// order as the rescoring of a node reads them: their words come from memory.
void BM_LevelsOfColdCandidates(benchmark::State& state) {
    constexpr unsigned kSnps = 100000, kTaken = 12;
    static const auto store = [] {
        std::mt19937_64 random(7);
        std::vector<std::vector<uint64_t>> words(kSnps);
        for (auto& w : words) {
            w.resize((kIndividuals + 31) / 32);
            for (uint64_t& x : w) x = random();
        }
        return words;
    }();
    ScoringCache cache;
    cache.individuals = kIndividuals;
    cache.codes.assign(kSnps, nullptr);
    cache.packed.resize(kSnps);
    for (unsigned id = 0; id < kSnps; ++id) cache.packed[id] = {store[id].data(), {1, 0, 2, 3}};
    const unsigned slots = static_cast<unsigned>(state.range(0));
    const std::vector<uint32_t> at = orderOf(slots);
    FieldSteps steps;
    steps.build(at);
    std::vector<std::vector<uint8_t>> levels(kTaken);
    std::vector<CachedColumn> columns(kTaken);
    unsigned next = 0;
    for (auto _ : state) {
        for (CachedColumn& c : columns) {
            c = {next, 3};
            next = next + 1 == kSnps ? 0 : next + 1;
        }
        decodeCachedLevelsAt(cache, columns, at, steps, levels);
        benchmark::DoNotOptimize(levels.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns/candidate"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kTaken), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The level counts of a packed candidate over every individual (one shared
// configuration): from its fields' totals, once kept by the cache.
void BM_LevelCountsOfCandidateKept(benchmark::State& state) {
    static const Columns data;
    uint32_t counts[4];
    unsigned id = 0;
    for (auto _ : state) {
        countCachedLevels(data.cache, id, 3, counts);
        id = id + 1 == kColumns ? 0 : id + 1;
        benchmark::DoNotOptimize(counts);
        benchmark::ClobberMemory();
    }
}

void BM_LevelsOfCandidates(benchmark::State& state) { decodeLevels(state, LevelDecoding::Fastest); }
void BM_LevelsOfCandidatesPlain(benchmark::State& state) { decodeLevels(state, LevelDecoding::Plain); }

}  // namespace

// Shared configurations (1: individual order), candidates.
BENCHMARK(BM_LevelsOfCandidates)->ArgsProduct({{1, 3, 9, 18, 27, 81}, {12, 32}});
BENCHMARK(BM_LevelsOfCandidatesPlain)->ArgsProduct({{1, 3, 9, 27}, {12}});

BENCHMARK(BM_LevelsOfColdCandidates)->Arg(1)->Arg(3)->Arg(9);
// Shared configurations, levels counted (the candidates have 3).
BENCHMARK(BM_LevelCountsOfCandidate)->ArgsProduct({{1, 3, 9, 27}, {4, 3}});
BENCHMARK(BM_LevelCountsOfCandidateKept);
BENCHMARK(BM_LevelCountsOfCandidateRunByRun)->ArgsProduct({{1, 3, 9, 27}, {4}});

BENCHMARK_MAIN();
