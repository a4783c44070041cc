// The all-networks enumeration: every network over four free nodes
// (six pairs, 3^6 = 729 networks, 543 of them acyclic) on 1,000 individuals,
// each step rescoring only the nodes whose parents changed.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "tasks/calculate_network_score_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

// Holds the data, the network over it and the path of the results file for one benchmark run.
struct Fixture {
    // Four variables of one kind (so every pair can take all three states).
    Fixture(size_t individuals, bool discrete) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        bench::quiet();
        std::mt19937_64 rng(11);
        std::normal_distribution<double> normal;
        AllNodeData& store = context.allNodeData();
        // Carries each individual's value from one variable to the next. It starts at zero, so the
        // first variable is pure noise.
        std::vector<double> previous(individuals, 0.0);
        for (unsigned v = 0; v < 4; ++v) {
            if (discrete) {
                auto d = std::make_unique<DiscreteData>(cat("d", v), 1);
                // Levels 0 to 2, drawn independently of the other variables, unlike the continuous
                // case.
                for (size_t i = 0; i < individuals; ++i) d->addValue(std::to_string(rng() % 3), false);
                store.addData(std::move(d));
            } else {
                // A chain of dependent variables, so that the scores differ.
                auto c = std::make_unique<CtsData>(cat("c", v), 1);
                for (size_t i = 0; i < individuals; ++i) {
                    // Variable v becomes 0.6 times variable v - 1 plus unit noise, so the
                    // variances grow as 1, 1.36, 1.49 and 1.54.
                    previous[i] = 0.6 * previous[i] + normal(rng);
                    c->addValue(previous[i], false);
                }
                store.addData(std::move(c));
            }
        }
        // Nodes are taken from the store's names, so all four variables must be stored before this
        // loop.
        for (const auto& [name, number] : store.numbersByName()) network.addNode(name);
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
        file = (std::filesystem::temp_directory_path() / "tarnwick-bench-enumeration.txt").string();
    }
    // Removing a path that does not exist is no error, so this also works when no enumeration ran.
    ~Fixture() { std::filesystem::remove(file); }
    // Must be declared before network, which is constructed with a pointer to this context's store
    // and has to be destroyed first.
    TaskContext context;
    NetworkBNLearn network;
    std::string file;
};

// The fixture is built once, outside the timed loop, and every iteration reuses its network and
// file path.
void runEnumeration(benchmark::State& state, bool discrete) {
    Fixture f(1000, discrete);
    double best = 0;
    std::string structure;
    unsigned count = 0;
    for (auto _ : state) {
        count = calculateAllNetworkScores(f.network, f.file, best, structure);
        benchmark::DoNotOptimize(best);
    }
    state.counters["networks"] = count;
    // A rate counter is divided by the elapsed time but not scaled by the iterations, hence the
    // product: 543 networks in 10 iterations over 0.5 seconds give 10,860 per second.
    state.counters["networks_per_second"] =
        benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

static void BM_EnumerateFourContinuousNodes(benchmark::State& state) { runEnumeration(state, false); }
// No iteration count is set, so the library chooses how often to repeat the enumeration.
BENCHMARK(BM_EnumerateFourContinuousNodes)->Unit(benchmark::kMillisecond);

static void BM_EnumerateFourDiscreteNodes(benchmark::State& state) { runEnumeration(state, true); }
BENCHMARK(BM_EnumerateFourDiscreteNodes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
