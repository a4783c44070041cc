// Network structure on 10,000 nodes: building a chain and a random sparse
// DAG, the loop check, writing the structure string (whole, and cut as a
// log line cuts it) and reading it back.

#include <benchmark/benchmark.h>

#include <random>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "models/bnlearn/network_bnlearn.hpp"

using namespace tarnwick;

namespace {

// Times the main operations on large networks over one shared store of variables. Each benchmark
// is handed an edge list, and build() turns it into a network on that store; only buildNetwork
// does this inside its timing loop, while the others prepare their network or text first. The
// store and both edge lists are function-local statics, made on first use and reused by later
// benchmarks, so their cost must fall outside the timed loops.
constexpr unsigned kNodes = 10000;
constexpr unsigned kIndividuals = 5;

// 10,000 continuous variables v1 ... v10000 of five individuals each.
AllNodeData& store() {
    // Held by a pointer that is not deleted, so the store outlives every network that points to it
    // and costs no teardown at exit.
    static AllNodeData* data = [] {
        auto* d = new AllNodeData;
        for (unsigned i = 1; i <= kNodes; ++i) {
            std::string name = "v";
            name += std::to_string(i);
            auto v = std::make_unique<CtsData>(name, 1);
            // Variable i holds i to i + 4, so v3 gets 3, 4, 5, 6, 7: no variable is constant.
            for (unsigned k = 0; k < kIndividuals; ++k) v->addValue(i + k, false);
            d->addData(std::move(v));
        }
        return d;
    }();
    return *data;
}

using EdgeList = std::vector<NodePair>;

// v1 -> v2 -> ... -> v10000.
const EdgeList& chainEdges() {
    static const EdgeList edges = [] {
        EdgeList e;
        // Stops one short of kNodes, giving 9,999 edges, the last being 9999 -> 10000.
        for (unsigned i = 1; i < kNodes; ++i) e.push_back({i, i + 1});
        return e;
    }();
    return edges;
}

// Every node but the first takes up to two parents among the nodes before
// it (about two edges per node): acyclic by construction.
const EdgeList& randomDagEdges() {
    static const EdgeList edges = [] {
        // The fixed seed gives the same graph on each run, so timings can be compared.
        std::mt19937 rng(12345);
        EdgeList e;
        for (unsigned child = 2; child <= kNodes; ++child) {
            std::uniform_int_distribution<unsigned> pick(1, child - 1);
            unsigned first = pick(rng), second = pick(rng);
            e.push_back({first, child});
            // Both draws can pick the same parent, and that edge must go in once only. Child 2 can
            // only draw 1 twice, so it gets one edge.
            if (second != first) e.push_back({second, child});
        }
        return e;
    }();
    return edges;
}

std::unique_ptr<NetworkBNLearn> build(const EdgeList& edges) {
    AllNodeData& data = store();
    auto network = std::make_unique<NetworkBNLearn>(&data, ScoreType::BIC, ScoreFix::None);
    // Nodes go in before edges, because the edges name their ends by these numbers, 1 to kNodes.
    for (unsigned i = 1; i <= kNodes; ++i) network->addNode(data.getDataName(i));
    for (const auto& [from, to] : edges) network->addEdge(from, to);
    return network;
}

void buildNetwork(benchmark::State& state, const EdgeList& edges) {
    bench::quiet();
    // Fills the store before the clock starts; otherwise the first timed build would pay for it.
    store();
    for (auto _ : state) {
        // The network dies at the end of each pass, so the time covers freeing it as well as
        // building it.
        auto network = build(edges);
        benchmark::DoNotOptimize(network->nodes.size());
    }
    state.counters["edges"] = static_cast<double>(edges.size());
}

// Both graphs given here are acyclic, so the check has no loop to stop at early.
void hasLoop(benchmark::State& state, const EdgeList& edges) {
    bench::quiet();
    auto network = build(edges);
    for (auto _ : state) benchmark::DoNotOptimize(network->hasLoop());
}

void structureString(benchmark::State& state, const EdgeList& edges) {
    bench::quiet();
    auto network = build(edges);
    size_t length = 0;
    for (auto _ : state) {
        std::string text = network->getStructureString(0);
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["characters"] = static_cast<double>(length);
}

// The string a log line shows: cut after 300 characters.
void structureStringCut(benchmark::State& state, const EdgeList& edges) {
    bench::quiet();
    auto network = build(edges);
    for (auto _ : state) {
        std::string text = network->getStructureString(300);
        benchmark::DoNotOptimize(text.data());
    }
}

void readStructureString(benchmark::State& state, const EdgeList& edges) {
    bench::quiet();
    // The temporary network is gone after this line; the text is a copy of its own.
    const std::string text = build(edges)->getStructureString(0);
    for (auto _ : state) {
        // A fresh network for each pass, so reading starts from an empty one; its construction and
        // destruction are timed too.
        NetworkBNLearn network(&store(), ScoreType::BIC, ScoreFix::None);
        network.loadFromStructureString(text, "");
        benchmark::DoNotOptimize(network.nodes.size());
    }
}

}  // namespace

BENCHMARK_CAPTURE(buildNetwork, Chain10k, chainEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(buildNetwork, RandomDag10k, randomDagEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hasLoop, Chain10k, chainEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(hasLoop, RandomDag10k, randomDagEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structureString, Chain10k, chainEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structureString, RandomDag10k, randomDagEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structureStringCut, NoEdges10k, EdgeList{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(structureStringCut, RandomDag10k, randomDagEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readStructureString, Chain10k, chainEdges())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readStructureString, RandomDag10k, randomDagEdges())->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
