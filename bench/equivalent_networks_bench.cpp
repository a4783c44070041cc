// Listing and counting the networks equivalent to a network.
//
// - FortyFourReversibleEdges: 56 nodes whose PDAG leaves 44 edges undirected,
//   22 of them free (two chains and a complete graph of four) and 22 compelled
//   below two v-structures; 1,920 equivalent networks out of 2^44 orientations.
// - LearntNetwork/seed: the network the search learns from 56 discrete
//   variables x 20,000 individuals drawn from a random sparse network; seed 30
//   gives 40 reversible edges and 2,560 equivalent networks, seed 14 gives 44
//   and 45,760.
// - Per member: classes of 10, 1,000 and 100,000 members (one, three and five
//   chains of ten nodes), inside networks of 100, 1,000 and 10,000 nodes whose
//   other nodes sit in v-structures that never change. The file form writes
//   to /dev/null; the counters give the time per member. The counts take the
//   chains apart, so their time hardly grows with the class.
// - CountCompleteGraph: edge counts over the n! members of a complete graph,
//   one group walked member by member.

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/equivalent_networks.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

using EdgeList = std::vector<std::pair<unsigned, unsigned>>;   // 1-based node numbers, parent first

struct Fixture {
    AllNodeData store;
    std::unique_ptr<NetworkBNLearn> network;
};

std::unique_ptr<Fixture> build(unsigned nodes, const EdgeList& edges) {
    auto f = std::make_unique<Fixture>();
    for (unsigned i = 1; i <= nodes; ++i) {
        auto d = std::make_unique<CtsData>(cat("v", i), 1);
        d->addValue(0.0, false);
        f->store.addData(std::move(d));
    }
    f->network = std::make_unique<NetworkBNLearn>(&f->store, ScoreType::BIC, ScoreFix::None);
    for (const auto& [number, data] : f->store.all()) f->network->addNode(data->name);
    f->network->setEdgeTypes({});
    for (const auto& [from, to] : edges) f->network->addEdge(from, to);
    return f;
}

// A chain first -> first + 1 -> ... -> last.
void chain(EdgeList& edges, unsigned first, unsigned last) {
    for (unsigned i = first; i < last; ++i) edges.push_back({i, i + 1});
}

// The 56-node structure of FortyFourReversibleEdges.
EdgeList fortyFourEdges() {
    EdgeList edges;
    chain(edges, 1, 10);                                 // 10 members
    chain(edges, 11, 18);                                // 8 members
    for (unsigned i = 19; i <= 22; ++i)                  // 4! = 24 members
        for (unsigned j = i + 1; j <= 22; ++j) edges.push_back({i, j});
    edges.push_back({23, 25});                           // 23 -> 25 <- 24, then a chain of ten below 25
    edges.push_back({24, 25});
    chain(edges, 25, 35);
    edges.push_back({36, 38});                           // 36 -> 38 <- 37, then a tree of twelve below 38
    edges.push_back({37, 38});
    for (unsigned i = 39; i <= 50; ++i) edges.push_back({i <= 42 ? 38 : i - 4, i});
    return edges;                                        // 51 ... 56 stay isolated
}

// Every undirected PDAG edge is reversible here (one kind of node, no constraints).
void countReversible(benchmark::State& state, Network& network) {
    network.parsePDAGUndirectedEdges(network.getPDAGString());
    state.counters["reversible"] = static_cast<double>(network.pdagUndirectedEdges.size());
    network.pdagUndirectedEdges.clear();
}

void listAll(benchmark::State& state, Network& network) {
    unsigned count = 0;
    for (auto _ : state) {
        std::vector<std::string> list;
        count = network.outputEquivalentNetworks(true, list, "");
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["networks"] = count;
    countReversible(state, network);
}

void BM_FortyFourReversibleEdges(benchmark::State& state) {
    bench::quiet();
    auto f = build(56, fortyFourEdges());
    listAll(state, *f->network);
}

void BM_LearntNetwork(benchmark::State& state) {
    bench::quiet();
    auto context = std::make_unique<TaskContext>();
    bench::simulateDiscrete(context->allNodeData(), 56, 20000, static_cast<unsigned>(state.range(0)));
    SearchNetworkModelsTask task;
    task.context = context.get();
    seedRandom(1);
    task.doTask();
    processState().logBuffer.clear();
    // A list of millions of networks would not fit in memory; count first.
    const uint64_t members = countEquivalentNetworks(*task.network, "");
    state.counters["members"] = static_cast<double>(members);
    countReversible(state, *task.network);
    if (members > 100000) {
        state.SkipWithError(cat("the learnt network has ", members, " equivalent networks: ", task.network->getStructureString(0)).c_str());
        return;
    }
    listAll(state, *task.network);
}

// Nodes 1 ... 10 x chains: chains of ten; the rest of the network's nodes in
// v-structures x -> z <- y.
std::unique_ptr<Fixture> chainsIn(unsigned chains, unsigned nodes) {
    EdgeList edges;
    for (unsigned c = 0; c < chains; ++c) chain(edges, 10 * c + 1, 10 * c + 10);
    for (unsigned z = 10 * chains + 3; z <= nodes; z += 3) {
        edges.push_back({z - 2, z});
        edges.push_back({z - 1, z});
    }
    return build(nodes, edges);
}

void perMember(benchmark::State& state, uint64_t members) {
    state.counters["members"] = static_cast<double>(members);
    state.counters["per_member"] =
        benchmark::Counter(static_cast<double>(members), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Args: number of chains of ten (members 10^chains), network nodes.
void BM_FilePerMember(benchmark::State& state) {
    bench::quiet();
    auto f = chainsIn(static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)));
    unsigned count = 0;
    std::vector<std::string> unused;
    for (auto _ : state) count = f->network->outputEquivalentNetworks(false, unused, "/dev/null");
    perMember(state, count);
}

void BM_CountPerMember(benchmark::State& state) {
    bench::quiet();
    auto f = chainsIn(static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)));
    uint64_t count = 0;
    for (auto _ : state) count = countEquivalentNetworks(*f->network, "");
    perMember(state, count);
}

void BM_EdgeCountsPerMember(benchmark::State& state) {
    bench::quiet();
    auto f = chainsIn(static_cast<unsigned>(state.range(0)), static_cast<unsigned>(state.range(1)));
    uint64_t count = 0;
    for (auto _ : state) {
        const EquivalentEdgeCounts counts = countEquivalentEdges(*f->network, "");
        count = counts.members;
        benchmark::DoNotOptimize(counts.edges.data());
    }
    perMember(state, count);
}

// Arg: nodes of a complete graph, whose n! members form one group that the
// counts cannot take apart: the cost of the walk itself per member.
void BM_CountCompleteGraph(benchmark::State& state) {
    bench::quiet();
    const unsigned n = static_cast<unsigned>(state.range(0));
    EdgeList edges;
    for (unsigned i = 1; i <= n; ++i)
        for (unsigned j = i + 1; j <= n; ++j) edges.push_back({i, j});
    auto f = build(n, edges);
    uint64_t count = 0;
    for (auto _ : state) count = countEquivalentEdges(*f->network, "").members;
    perMember(state, count);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int chains : {1, 3, 5})
        for (int nodes : {100, 1000, 10000})
            if (chains < 5 || nodes < 10000) b->Args({chains, nodes});
}

}  // namespace

BENCHMARK(BM_FortyFourReversibleEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LearntNetwork)->Arg(30)->Arg(14)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilePerMember)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountPerMember)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeCountsPerMember)->Apply(sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountCompleteGraph)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
