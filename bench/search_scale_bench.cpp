// The large searches: 1,000 discrete variables, 10,000 SNPs with 20
// phenotypes (loading included), and 300 continuous variables by 100,000
// individuals. One run each. And the node look-ups by id that a search makes
// for every candidate, in a network of as many nodes as a genome study.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "data/data.hpp"
#include "frame/output.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "search/path_structure.hpp"
#include "tasks/program.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

// 10,000 SNPs (0/1/2, each a no-parent node) and 20 phenotypes, as text data
// files: each phenotype depends on a few SNPs and on earlier phenotypes.
std::pair<std::string, std::string> snpFiles(size_t snps, unsigned phenotypes, size_t individuals) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "tarnwick-bench";
    fs::create_directories(dir);
    const std::string snpPath = (dir / ("snps-" + std::to_string(snps) + ".dat")).string();
    const std::string phenoPath = (dir / ("phenotypes-" + std::to_string(phenotypes) + ".dat")).string();
    if (fs::exists(snpPath) && fs::exists(phenoPath)) return {snpPath, phenoPath};
    std::mt19937_64 rng(99);
    std::vector<std::vector<int>> g(snps, std::vector<int>(individuals));
    for (auto& snp : g) {
        double p = 0.1 + 0.4 * (rng() % 1000) / 1000.0;
        for (int& v : snp) v = (rng() % 1000 < p * 1000) + (rng() % 1000 < p * 1000);
    }
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> y(phenotypes, std::vector<double>(individuals));
    for (unsigned k = 0; k < phenotypes; ++k) {
        size_t s1 = rng() % snps, s2 = rng() % snps;
        for (size_t i = 0; i < individuals; ++i) {
            double v = 0.5 * g[s1][i] - 0.4 * g[s2][i] + normal(rng);
            if (k > 0) v += 0.6 * y[k - 1][i];
            y[k][i] = v;
        }
    }
    std::ofstream s(snpPath), p(phenoPath);
    s << "FAMID ID";
    for (size_t j = 0; j < snps; ++j) s << " rs" << j + 1;
    s << "\n";
    p << "FAMID ID";
    for (unsigned k = 0; k < phenotypes; ++k) p << " trait" << k + 1;
    p << "\n";
    for (size_t i = 0; i < individuals; ++i) {
        s << "F" << i << " I" << i;
        for (size_t j = 0; j < snps; ++j) s << ' ' << g[j][i];
        s << "\n";
        p << "F" << i << " I" << i;
        for (unsigned k = 0; k < phenotypes; ++k) p << ' ' << y[k][i];
        p << "\n";
    }
    return {snpPath, phenoPath};
}

}  // namespace

// A network of n one-value discrete variables and the ids of a search's
// look-ups (a fixed pseudo-random order, so that the tree walks miss the cache
// as a search's do).
struct LookupNetwork {
    explicit LookupNetwork(size_t n) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        AllNodeData& store = context.allNodeData();
        for (size_t v = 1; v <= n; ++v) {
            auto d = std::make_unique<DiscreteData>("rs" + std::to_string(v), 1);
            d->addValue("0", false);
            store.addData(std::move(d));
        }
        for (const auto& [id, data] : store.all()) network.addNodeForData(id);
        std::mt19937 rng(7);
        for (size_t k = 0; k < 4096; ++k) ids.push_back(1 + static_cast<unsigned>(rng() % n));
    }
    TaskContext context;
    NetworkBNLearn network;
    std::vector<unsigned> ids;
};

static void BM_FindNodeById(benchmark::State& state) {
    bench::quiet();
    LookupNetwork l(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        for (unsigned id : l.ids) benchmark::DoNotOptimize(l.network.findNode(id));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * l.ids.size()));
}
BENCHMARK(BM_FindNodeById)->Arg(100000)->Arg(500000);

// The same look-ups in the network's tree map of nodes.
static void BM_FindNodeInTheNodeMap(benchmark::State& state) {
    bench::quiet();
    LookupNetwork l(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        for (unsigned id : l.ids) benchmark::DoNotOptimize(l.network.nodes.find(id)->second.get());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * l.ids.size()));
}
BENCHMARK(BM_FindNodeInTheNodeMap)->Arg(100000)->Arg(500000);

// A search path line's structure string at n nodes: each line follows one
// move (an edge into one of 20 nodes added or taken away again), written by
// the network's getStructureString and by the structure kept from line to
// line that the search writes its path lines with.
template <bool Kept>
void pathLines(benchmark::State& state) {
    bench::quiet();
    LookupNetwork l(static_cast<size_t>(state.range(0)));
    std::vector<NodePair> edges;
    const unsigned n = static_cast<unsigned>(state.range(0));
    for (size_t k = 0; k < 64; ++k) edges.push_back({21 + l.ids[k] % (n - 20), 1 + static_cast<unsigned>(k % 20)});
    PathStructure structure;
    size_t k = 0, bytes = 0;
    for (auto _ : state) {
        const auto [from, to] = edges[k++ % edges.size()];
        if (l.network.hasEdge(from, to)) l.network.removeEdge(from, to);
        else l.network.addEdge(from, to);
        std::string whole;
        const std::string* line = &whole;
        if constexpr (Kept) line = &structure.of(l.network);
        else whole = l.network.getStructureString(0);
        bytes = line->size();
        benchmark::DoNotOptimize(line->data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
static void BM_PathLineByStructureString(benchmark::State& state) { pathLines<false>(state); }
static void BM_PathLineByKeptStructure(benchmark::State& state) { pathLines<true>(state); }
BENCHMARK(BM_PathLineByStructureString)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathLineByKeptStructure)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_Search1000Discrete(benchmark::State& state) { bench::timeSearch(state, bench::simulateDiscrete, 1000, 2000, 23); }
BENCHMARK(BM_Search1000Discrete)->Unit(benchmark::kSecond)->Iterations(1);

static void BM_Search300ContinuousBy100k(benchmark::State& state) {
    bench::timeSearch(state, bench::simulateContinuous, 300, 100000, 23);
}
BENCHMARK(BM_Search300ContinuousBy100k)->Unit(benchmark::kSecond)->Iterations(1);

// The whole program: load both files, then search.
static void BM_Search10kSnps20Phenotypes(benchmark::State& state) {
    auto [snps, phenotypes] = snpFiles(10000, 20, 2000);
    for (auto _ : state) {
        std::vector<std::string> args = {"tarnwick", "-so", "-log", "/dev/null", "-seed", "1",
                                         "-input-data", "-input-data-file", snps, "-input-data-discrete-snp2",
                                         "-input-data", "-input-data-file", phenotypes, "-input-data-cts",
                                         "-search-models"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        runProgram(static_cast<int>(argv.size()), argv.data());
        processState().logBuffer.clear();
    }
}
BENCHMARK(BM_Search10kSnps20Phenotypes)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();
