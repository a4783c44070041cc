// Node scores: the inner loop of every search.

#include <benchmark/benchmark.h>

#include <random>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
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
        excluded = network.buildExcludedIndividuals();
    }
    TaskContext context;
    NetworkBNLearn network;
    std::unique_ptr<BitVector> excluded;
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

BENCHMARK_MAIN();
