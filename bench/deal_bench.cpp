// Deal networks: the full network score that the search evaluates for every
// candidate move, and the greedy search itself, on 1 discrete and 20
// continuous variables by 1,000 individuals.
//
//   deal_bench                          run the benchmarks
//   deal_bench --write-data=PREFIX      write the data as PREFIX-discrete.dat and
//                                       PREFIX-cts.dat (whitespace separated, one
//                                       ID column) for running other programs on them

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "models/deal/network_deal.hpp"
#include "search/greedy_search.hpp"
#include "search/moves.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

constexpr size_t kIndividuals = 1000;
constexpr unsigned kContinuous = 20;

// D (levels "a", "b"), then c1 .. c20: c_v has up to two parents among the
// variables before it, and every fourth one a shift by the level of D.
struct DealData {
    DealData() {
        std::mt19937_64 rng(2024);
        std::normal_distribution<double> normal;
        levels.resize(kIndividuals);
        for (auto& l : levels) l = static_cast<int>(rng() % 2);
        values.assign(kContinuous, std::vector<double>(kIndividuals));
        for (unsigned v = 0; v < kContinuous; ++v) {
            const unsigned p1 = v >= 1 ? static_cast<unsigned>(rng() % v) : kContinuous;
            const unsigned p2 = v >= 3 ? static_cast<unsigned>(rng() % v) : kContinuous;
            const double b1 = 0.5 + 0.1 * static_cast<double>(rng() % 10), b2 = -0.3;
            for (size_t i = 0; i < kIndividuals; ++i) {
                double x = 10.0 + normal(rng);
                if (v % 4 == 0) x += levels[i] ? 1.5 : -1.5;
                if (p1 < kContinuous) x += b1 * values[p1][i];
                if (p2 < kContinuous && p2 != p1) x += b2 * values[p2][i];
                values[v][i] = x;
            }
        }
    }
    void fill(AllNodeData& store) const {
        auto d = std::make_unique<DiscreteData>("D", 1);
        for (int l : levels) d->addValue(l ? "b" : "a", false);
        store.addData(std::move(d));
        for (unsigned v = 0; v < kContinuous; ++v) {
            auto c = std::make_unique<CtsData>(cat("c", v + 1), 2);
            for (double x : values[v]) c->addValue(x, false);
            store.addData(std::move(c));
        }
    }
    void write(const std::string& prefix) const {
        std::FILE* f = std::fopen((prefix + "-discrete.dat").c_str(), "w");
        std::fputs("ID D\n", f);
        for (size_t i = 0; i < kIndividuals; ++i) std::fprintf(f, "I%zu %s\n", i + 1, levels[i] ? "b" : "a");
        std::fclose(f);
        f = std::fopen((prefix + "-cts.dat").c_str(), "w");
        std::fputs("ID", f);
        for (unsigned v = 0; v < kContinuous; ++v) std::fprintf(f, " c%u", v + 1);
        std::fputc('\n', f);
        for (size_t i = 0; i < kIndividuals; ++i) {
            std::fprintf(f, "I%zu", i + 1);
            for (unsigned v = 0; v < kContinuous; ++v) std::fprintf(f, " %.17g", values[v][i]);
            std::fputc('\n', f);
        }
        std::fclose(f);
    }
    std::vector<int> levels;
    std::vector<std::vector<double>> values;
};

struct Fixture {
    Fixture() : network(&context.allNodeData(), ScoreType::BIC) {
        bench::quiet();
        DealData().fill(context.allNodeData());
        for (const auto& [name, number] : context.allNodeData().numbersByName()) network.addNode(name);
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
    }
    // A network of 20 edges: c_v gets c_(v-1), and D points to every fifth.
    void addEdges() {
        for (unsigned v = 2; v <= kContinuous; ++v) network.addEdge(v, v + 1);
        for (unsigned v = 1; v <= kContinuous; v += 5) network.addEdge(1, v + 1);
    }
    TaskContext context;
    NetworkDeal network;
};

}  // namespace

// One full network score with every node refitted (outside a search).
static void BM_DealNetworkScore(benchmark::State& state) {
    Fixture f;
    f.addEdges();
    for (auto _ : state) benchmark::DoNotOptimize(f.network.calculateScore());
}
BENCHMARK(BM_DealNetworkScore)->Unit(benchmark::kMicrosecond);

// One candidate of a search: make a move, score the whole network, undo it.
// Inside a search the nodes a move leaves alone keep their fits.
static void BM_DealCandidateScoreInSearch(benchmark::State& state) {
    Fixture f;
    f.addEdges();
    f.network.beginSearch();
    f.network.calculateScore();
    // Moves between continuous nodes from a lower to a higher id keep every
    // edge pointing up, so no move makes a loop.
    std::vector<std::pair<unsigned, unsigned>> moves;
    for (unsigned x = 2; x <= kContinuous + 1; ++x)
        for (unsigned y = x + 1; y <= kContinuous + 1; ++y) moves.emplace_back(x, y);
    size_t next = 0;
    for (auto _ : state) {
        const auto [from, to] = moves[next];
        next = (next + 1) % moves.size();
        const MoveKind kind = makeMove(f.network, from, to);
        benchmark::DoNotOptimize(f.network.calculateScore());
        undoMove(f.network, from, to, kind);
    }
    f.network.endSearch();
}
BENCHMARK(BM_DealCandidateScoreInSearch)->Unit(benchmark::kMicrosecond);

// The greedy search from the network without edges to its local optimum.
static void BM_DealGreedySearch(benchmark::State& state) {
    Fixture f;
    double score = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.network.removeAllEdges();
        seedRandom(1);   // ties between moves are broken at random: the same path every time
        state.ResumeTiming();
        GreedySearch search;
        score = search.search(f.network);
    }
    state.counters["edges"] = static_cast<double>(f.network.countNodesAndEdges().edges);
    state.counters["score"] = score;
}
BENCHMARK(BM_DealGreedySearch)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--write-data=", 13) == 0) {
            DealData().write(argv[i] + 13);
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
