// Node scores: the inner loop of every search.

#include <benchmark/benchmark.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/candidate_fits.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

struct Fixture {
    // `discrete` 3-level variables (data input 1), then `continuous` ones (input 2).
    Fixture(size_t individuals, unsigned discrete, unsigned continuous) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        bench::quiet();
        std::mt19937_64 rng(7);
        std::normal_distribution<double> normal;
        AllNodeData& store = context.allNodeData();
        for (unsigned v = 0; v < discrete; ++v) {
            auto d = std::make_unique<DiscreteData>(cat("d", v), 1);
            for (size_t i = 0; i < individuals; ++i) d->addValue(std::to_string(rng() % 3), false);
            store.addData(std::move(d));
        }
        for (unsigned v = 0; v < continuous; ++v) {
            auto c = std::make_unique<CtsData>(cat("c", v), 2);
            for (size_t i = 0; i < individuals; ++i) c->addValue(normal(rng), false);
            store.addData(std::move(c));
        }
        for (const auto& [name, number] : store.numbersByName()) network.addNode(name);
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
    }
    TaskContext context;
    NetworkBNLearn network;
};

}  // namespace

// A discrete node with two 3-level parents over 100,000 individuals.
static void BM_DiscreteNodeTwoParents(benchmark::State& state) {
    const size_t n = 100000;
    Fixture f(n, 3, 0);
    f.network.addEdge(1, 3);
    f.network.addEdge(2, 3);
    Node* node = f.network.getNode(3);
    for (auto _ : state) benchmark::DoNotOptimize(node->prepareAndCalculateScore(f.network.scoreContext()));
    state.counters["individuals_per_second"] = benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DiscreteNodeTwoParents)->Unit(benchmark::kMicrosecond);

// A continuous node with 3 continuous parents and one 3-level discrete parent.
static void BM_ContinuousNodeMixedParents(benchmark::State& state) {
    const size_t n = 100000;
    Fixture f(n, 1, 4);
    for (unsigned p : {1u, 2u, 3u, 4u}) f.network.addEdge(p, 5);
    Node* node = f.network.getNode(5);
    for (auto _ : state) benchmark::DoNotOptimize(node->prepareAndCalculateScore(f.network.scoreContext()));
    state.counters["individuals_per_second"] = benchmark::Counter(static_cast<double>(n) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ContinuousNodeMixedParents)->Unit(benchmark::kMicrosecond);

namespace {

// A study of 2,000 individuals as a search scores it: `snps` SNPs held
// packed as a PLINK fileset holds them (data input 1), one discrete
// variable of 5 levels (input 2) and `continuous` continuous variables
// (input 3), with the search's cache built.
struct SearchFixture {
    static constexpr size_t kIndividuals = 2000;
    SearchFixture(unsigned snps, unsigned continuous) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        bench::quiet();
        std::mt19937_64 rng(11);
        std::normal_distribution<double> normal;
        AllNodeData& store = context.allNodeData();
        for (unsigned v = 0; v < snps; ++v) {
            auto d = std::make_unique<DiscreteData>(cat("s", v), 1);
            for (unsigned level = 0; level < 3; ++level) d->setLevelCode(std::to_string(level), level + 1);
            d->values.usePacked({3, 0, 2, 1});   // .bed fields: 00 two copies, 10 one, 11 none
            std::vector<uint8_t> bytes((kIndividuals + 3) / 4);
            static const uint8_t kFields[3] = {0, 2, 3};
            for (size_t i = 0; i < kIndividuals; ++i) bytes[i / 4] |= static_cast<uint8_t>(kFields[rng() % 3] << (2 * (i % 4)));
            d->values.appendPackedBytes(bytes.data(), kIndividuals);
            for (size_t i = 0; i < kIndividuals; ++i) d->missing.push_back(false);
            d->isSnp = true;
            store.addData(std::move(d));
        }
        auto g = std::make_unique<DiscreteData>("group", 2);
        for (size_t i = 0; i < kIndividuals; ++i) g->addValue(std::to_string(rng() % 5), false);
        store.addData(std::move(g));
        for (unsigned v = 0; v < continuous; ++v) {
            auto c = std::make_unique<CtsData>(cat("c", v), 3);
            for (size_t i = 0; i < kIndividuals; ++i) c->addValue(normal(rng), false);
            store.addData(std::move(c));
        }
        for (const auto& [name, number] : store.numbersByName()) network.addNode(name);
        network.setEdgeTypes({});
    }
    // Scores `child` with the parents named, from the search's cache.
    void run(benchmark::State& state, const std::string& child, const std::vector<std::string>& parents) {
        for (const std::string& p : parents) network.addEdgeByName(p, child);
        network.buildExcludedIndividuals();
        network.prepareForSearch();
        network.beginSearch();
        Node* node = network.getNode(context.allNodeData().getDataNumber(child));
        for (auto _ : state) benchmark::DoNotOptimize(node->prepareAndCalculateScore(network.scoreContext()));
        network.endSearch();
        state.counters["fits_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    // Scores the candidates that add each of `added` to `child` with the
    // parents named, fitted side by side (one iteration: all of them); with
    // `pruned`, under the node's own score as the floor, as a search asks
    // (the SNPs here are noise, so every candidate is pruned).
    void runSideBySide(benchmark::State& state, const std::string& child, const std::vector<std::string>& parents,
                       const std::vector<std::string>& added, bool pruned = false) {
        for (const std::string& p : parents) network.addEdgeByName(p, child);
        network.buildExcludedIndividuals();
        network.prepareForSearch();
        network.beginSearch();
        auto* node = dynamic_cast<CtsBNLearnNode*>(network.getNode(context.allNodeData().getDataNumber(child)));
        const std::map<unsigned, Node*> base = node->parents;
        std::vector<std::map<unsigned, Node*>> sets(added.size(), base);
        std::vector<CandidateFit> fits(added.size());
        for (size_t j = 0; j < added.size(); ++j) {
            Node* parent = network.getNode(context.allNodeData().getDataNumber(added[j]));
            sets[j][parent->nodeId] = parent;
            fits[j].parents = &sets[j];
            fits[j].added = parent;
        }
        std::vector<double> scores;
        const double floor = pruned ? node->prepareAndCalculateScore(network.scoreContext())
                                    : -std::numeric_limits<double>::infinity();
        for (auto _ : state) {
            node->scoreCandidates(network.scoreContext(), base, fits, scores, floor);
            benchmark::DoNotOptimize(scores.data());
        }
        for (const CandidateFit& fit : fits)
            if (!(pruned ? fit.pruned : fit.fitted)) state.SkipWithError("a candidate was not fitted or pruned as asked");
        network.endSearch();
        state.counters["fits_per_second"] =
            benchmark::Counter(static_cast<double>(state.iterations() * added.size()), benchmark::Counter::kIsRate);
    }
    TaskContext context;
    NetworkBNLearn network;
};

// s1 .. s8 (or s1 .. s<count>): the SNPs a trait's candidates add one at a time.
std::vector<std::string> nextSnps(unsigned count = 8) {
    std::vector<std::string> names;
    for (unsigned s = 1; s <= count; ++s) names.push_back(cat("s", s));
    return names;
}

}  // namespace

// Eight candidates of a genome search fitted side by side: a trait gaining
// one SNP, over no parents and over a SNP; and a continuous node over a
// 5-level parent gaining one continuous parent.
static void BM_TraitGainingSnpSideBySide(benchmark::State& state) { SearchFixture(9, 2).runSideBySide(state, "c0", {}, nextSnps()); }
BENCHMARK(BM_TraitGainingSnpSideBySide)->Unit(benchmark::kMicrosecond);
static void BM_TraitOverSnpGainingSnpSideBySide(benchmark::State& state) {
    SearchFixture(9, 2).runSideBySide(state, "c0", {"s0"}, nextSnps());
}
BENCHMARK(BM_TraitOverSnpGainingSnpSideBySide)->Unit(benchmark::kMicrosecond);
static void BM_ContinuousOverFiveLevelsGainingOneSideBySide(benchmark::State& state) {
    SearchFixture(0, 6).runSideBySide(state, "c0", {"group"}, {"c1", "c2", "c3", "c4", "c5"});
}
BENCHMARK(BM_ContinuousOverFiveLevelsGainingOneSideBySide)->Unit(benchmark::kMicrosecond);

// A trait over one and over two traits gaining one SNP, eight candidates
// side by side (the shared terms worked out once an individual); the same
// shapes fitted one set at a time are BM_TraitOneSnpOneTrait and
// BM_TraitOneSnpTwoTraits.
static void BM_TraitOverTraitGainingSnpSideBySide(benchmark::State& state) {
    SearchFixture(9, 3).runSideBySide(state, "c0", {"c1"}, nextSnps());
}
BENCHMARK(BM_TraitOverTraitGainingSnpSideBySide)->Unit(benchmark::kMicrosecond);
static void BM_TraitOverTwoTraitsGainingSnpSideBySide(benchmark::State& state) {
    SearchFixture(9, 3).runSideBySide(state, "c0", {"c1", "c2"}, nextSnps());
}
BENCHMARK(BM_TraitOverTwoTraitsGainingSnpSideBySide)->Unit(benchmark::kMicrosecond);

// The same candidates under the node's own score, all pruned: the sums
// pass and the bound, without the residual pass.
static void BM_TraitGainingSnpPruned(benchmark::State& state) {
    SearchFixture(9, 2).runSideBySide(state, "c0", {}, nextSnps(), true);
}
BENCHMARK(BM_TraitGainingSnpPruned)->Unit(benchmark::kMicrosecond);
static void BM_TraitOverTraitGainingSnpPruned(benchmark::State& state) {
    SearchFixture(9, 3).runSideBySide(state, "c0", {"c1"}, nextSnps(), true);
}
BENCHMARK(BM_TraitOverTraitGainingSnpPruned)->Unit(benchmark::kMicrosecond);
static void BM_TraitOverTwoTraitsGainingSnpPruned(benchmark::State& state) {
    SearchFixture(9, 3).runSideBySide(state, "c0", {"c1", "c2"}, nextSnps(), true);
}
BENCHMARK(BM_TraitOverTwoTraitsGainingSnpPruned)->Unit(benchmark::kMicrosecond);

// Twelve candidates under the floor, as many as a search fits side by side.
static void BM_TraitGainingTwelveSnpsPruned(benchmark::State& state) {
    SearchFixture(13, 2).runSideBySide(state, "c0", {}, nextSnps(12), true);
}
BENCHMARK(BM_TraitGainingTwelveSnpsPruned)->Unit(benchmark::kMicrosecond);
static void BM_TraitOverTraitGainingTwelveSnpsPruned(benchmark::State& state) {
    SearchFixture(13, 3).runSideBySide(state, "c0", {"c1"}, nextSnps(12), true);
}
BENCHMARK(BM_TraitOverTraitGainingTwelveSnpsPruned)->Unit(benchmark::kMicrosecond);
static void BM_TraitOverTwoTraitsGainingTwelveSnpsPruned(benchmark::State& state) {
    SearchFixture(13, 3).runSideBySide(state, "c0", {"c1", "c2"}, nextSnps(12), true);
}
BENCHMARK(BM_TraitOverTwoTraitsGainingTwelveSnpsPruned)->Unit(benchmark::kMicrosecond);

// The candidates of a genome search: a trait over SNPs (packed) and traits.
static void BM_TraitOneSnpOneTrait(benchmark::State& state) { SearchFixture(3, 2).run(state, "c0", {"s0", "c1"}); }
BENCHMARK(BM_TraitOneSnpOneTrait)->Unit(benchmark::kMicrosecond);
static void BM_TraitOneSnpTwoTraits(benchmark::State& state) { SearchFixture(3, 3).run(state, "c0", {"s0", "c1", "c2"}); }
BENCHMARK(BM_TraitOneSnpTwoTraits)->Unit(benchmark::kMicrosecond);
static void BM_TraitTwoSnpsOneTrait(benchmark::State& state) { SearchFixture(3, 2).run(state, "c0", {"s0", "s1", "c1"}); }
BENCHMARK(BM_TraitTwoSnpsOneTrait)->Unit(benchmark::kMicrosecond);
static void BM_TraitThreeSnpsTwoTraits(benchmark::State& state) {
    SearchFixture(3, 3).run(state, "c0", {"s0", "s1", "s2", "c1", "c2"});
}
BENCHMARK(BM_TraitThreeSnpsTwoTraits)->Unit(benchmark::kMicrosecond);
// The fits of an imputation's searches: a continuous node over a discrete
// parent of 5 levels and continuous parents.
static void BM_ContinuousOverFiveLevels(benchmark::State& state) { SearchFixture(0, 2).run(state, "c0", {"group", "c1"}); }
BENCHMARK(BM_ContinuousOverFiveLevels)->Unit(benchmark::kMicrosecond);
static void BM_ContinuousOverFiveLevelsThreeCovariates(benchmark::State& state) {
    SearchFixture(0, 4).run(state, "c0", {"group", "c1", "c2", "c3"});
}
BENCHMARK(BM_ContinuousOverFiveLevelsThreeCovariates)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
