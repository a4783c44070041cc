// Listing the networks equivalent to a network: 2^k - 1 orientations of its
// k reversible edges are tried. The networks have 2,000 further nodes whose
// v-structures never change, so that a try that looked at the whole network
// would be slow. A chain has few equivalent orientations (one per root); a
// complete graph has many, each needing the loop test.

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"

using namespace tarnwick;

namespace {

constexpr unsigned kFixedNodes = 2000;

struct Fixture {
    AllNodeData store;
    std::unique_ptr<NetworkBNLearn> network;
};

// Nodes o1 ... o<open> as a chain or a complete graph, plus kFixedNodes nodes in
// v-structures x -> z <- y.
std::unique_ptr<Fixture> build(unsigned open, bool complete) {
    auto f = std::make_unique<Fixture>();
    auto add = [&](const std::string& name) {
        auto d = std::make_unique<CtsData>(name, 1);
        d->addValue(0.0, false);
        f->store.addData(std::move(d));
    };
    for (unsigned i = 1; i <= open; ++i) add(cat("o", i));
    for (unsigned i = 1; i <= kFixedNodes; ++i) add(cat("f", i));
    f->network = std::make_unique<NetworkBNLearn>(&f->store, kBIC, kFixNone);
    for (const auto& [number, data] : f->store.all()) f->network->addNode(data->name);
    f->network->setEdgeTypes({});
    for (unsigned i = 1; i < open; ++i) {
        if (complete) {
            for (unsigned j = i + 1; j <= open; ++j) f->network->addEdge(i, j);
        } else {
            f->network->addEdge(i, i + 1);
        }
    }
    for (unsigned i = 3; i <= kFixedNodes; i += 3) {
        f->network->addEdge(open + i - 2, open + i);
        f->network->addEdge(open + i - 1, open + i);
    }
    return f;
}

void listEquivalent(benchmark::State& state, unsigned open, bool complete) {
    bench::quiet();
    auto f = build(open, complete);
    unsigned count = 0;
    for (auto _ : state) {
        std::vector<std::string> list;
        count = f->network->outputEquivalentNetworks(true, list, "");
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["networks"] = count;
    state.counters["tries"] = static_cast<double>(state.iterations()) * ((1u << (complete ? open * (open - 1) / 2 : open - 1)) - 1);
    state.counters["tries"].flags = benchmark::Counter::kIsRate;
}

void BM_ChainOf17(benchmark::State& state) { listEquivalent(state, 17, false); }       // 16 edges, 17 networks
void BM_CompleteGraphOf6(benchmark::State& state) { listEquivalent(state, 6, true); }  // 15 edges, 720 networks

}  // namespace

BENCHMARK(BM_ChainOf17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompleteGraphOf6)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
