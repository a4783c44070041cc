// Simulating network data: drawing individuals node by node from a network
// with known distributions, and writing the simulated data out.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>

#include "analyses/network_simulation.hpp"
#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "data/node_data_writer.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/network_variables.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

// A network of `variables` nodes, each with up to `maxParents` parents among
// the nodes before it, with distributions given for every configuration.
struct SimulationNetwork {
    // Draws the structure first and the distributions second, because the number of configurations
    // of a node is known only once its parents are in place. The fixed seed gives the same network
    // for the same arguments.
    SimulationNetwork(unsigned variables, bool discrete, unsigned maxParents)
        : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        bench::quiet();
        std::mt19937_64 rng(11);
        AllNodeData& store = context.allNodeData();
        for (unsigned v = 1; v <= variables; ++v) {
            const std::string name = cat(discrete ? "d" : "c", v);
            if (discrete) {
                auto d = std::make_unique<DiscreteData>(name, 1);
                const unsigned levels = 2 + static_cast<unsigned>(rng() % 3);   // 2 to 4 levels
                // The levels are declared by code alone, with no values added, so the variable has
                // its levels before any individual exists.
                for (unsigned l = 1; l <= levels; ++l) d->setLevelCode(cat("L", l), l);
                store.addData(std::move(d));
            } else {
                store.addData(std::make_unique<CtsData>(name, 2));
            }
            // The edges below use v as a node id, which relies on the store numbering variables
            // from 1 in the order they are added.
            network.addNode(name);
            // The first node has no earlier node to draw from, and taking it apart also keeps v -
            // 1 from being a zero divisor on the next line.
            const unsigned parents = v == 1 ? 0 : static_cast<unsigned>(rng() % (maxParents + 1));
            // The parent id is from 1 to v - 1, for example 1 to 4 when v is 5, so an edge runs
            // from a lower id to a higher one and no loop can form. The same parent can be drawn
            // twice, so this counts draws, not distinct parents.
            for (unsigned k = 0; k < parents; ++k) network.addEdge(1 + static_cast<unsigned>(rng() % (v - 1)), v);
        }
        std::uniform_real_distribution<double> uniform(0.05, 1.0);
        for (auto& [id, node] : network.nodes) {
            if (discrete) {
                unsigned configurations = 1;
                for (auto& [pid, parent] : node->parents) configurations *= parent->getNumberOfLevels();
                const unsigned levels = node->getNumberOfLevels();
                // A node without parents has the single configuration 0, while one with parents is
                // numbered from 1. Parents of 3 and 4 levels give 12 configurations, p = 1 to 12.
                for (unsigned p = node->parents.empty() ? 0 : 1; p <= (node->parents.empty() ? 0 : configurations);
                     ++p) {
                    std::vector<double> weights(levels);
                    double total = 0;
                    for (double& w : weights) total += (w = uniform(rng));
                    std::map<unsigned, double> cumulative;
                    double running = 0;
                    // The last level gets no entry, as it takes what is left up to 1. Weights 0.5,
                    // 0.25 and 0.25 give {1: 0.5, 2: 0.75}. No weight is below 0.05, so the total
                    // cannot be zero.
                    for (unsigned l = 1; l < levels; ++l) cumulative[l] = running += weights[l - 1] / total;
                    node->setCumulativeProbabilities(p, cumulative);
                }
            } else {
                auto r = std::make_unique<RegressionParameters>();
                r->intercept = uniform(rng);
                // Shifting the draw gives coefficients from -0.45 to 0.5, so parents can push a
                // value either way.
                for (auto& [pid, parent] : node->parents) r->coefficients[pid] = uniform(rng) - 0.5;
                r->variance = uniform(rng);
                r->standardDeviation = std::sqrt(r->variance);
                node->setParameters(1, std::move(r));
            }
        }
    }
    void clearValues() {
        for (auto& [id, node] : network.nodes) node->getData()->clearValues();
    }
    // Must stay declared before network, whose initializer takes the address of this context's
    // store. Members are destroyed in reverse order, so the store also outlives the network.
    TaskContext context;
    NetworkBNLearn network;
};

void simulate(benchmark::State& state, SimulationNetwork& s, unsigned individuals) {
    // Seeded once before the loop, not in each pass.
    seedRandom(1);
    for (auto _ : state) {
        // Each pass starts with the values of the one before cleared, and the clearing is kept out
        // of the measured time.
        state.PauseTiming();
        s.clearValues();
        state.ResumeTiming();
        auto excluded = simulateIndividuals(s.network, individuals, false);
        benchmark::DoNotOptimize(excluded->size());
    }
    state.counters["individuals"] = individuals;
    // The count given is for one pass, and the flag makes the library multiply it by the passes
    // before dividing by time. For 1,000,000 individuals and 37 nodes that is 37 million values a
    // pass.
    state.counters["values/s"] =
        benchmark::Counter(static_cast<double>(individuals) * s.network.nodes.size(), benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

// 1,000,000 individuals from 37 discrete nodes of 2 to 4 levels with up to 4 parents.
static void BM_SimulateDiscrete37Nodes(benchmark::State& state) {
    SimulationNetwork s(37, true, 4);
    simulate(state, s, 1000000);
}
BENCHMARK(BM_SimulateDiscrete37Nodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// 100,000 individuals from 300 continuous nodes with up to 3 parents.
static void BM_SimulateContinuous300Nodes(benchmark::State& state) {
    SimulationNetwork s(300, false, 3);
    simulate(state, s, 100000);
}
BENCHMARK(BM_SimulateContinuous300Nodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Writing simulated data with the node data writers: bytes per second.
static void BM_WriteSimulatedData(benchmark::State& state) {
    const bool discrete = state.range(0) == 1;
    SimulationNetwork s(discrete ? 37 : 300, discrete, 4);
    seedRandom(1);
    // The values are drawn once, outside the timed loop, so that only the writing is measured.
    simulateIndividuals(s.network, discrete ? 200000 : 20000, false);
    const std::string prefix = (std::filesystem::temp_directory_path() / "tarnwick-simulation-bench").string();
    // The writer gets only the prefix, so these endings must match the file names it makes.
    // Otherwise file_size below throws.
    const std::string file = prefix + (discrete ? "-discrete.dat" : "-cts.dat");
    for (auto _ : state) writeNodeData(*s.network.allNodeData, variablesToWrite(s.network), prefix, false, 0, 0, 0);
    // The size must be read before the file is removed. It stands for every pass, since each
    // writes the same data.
    const auto bytes = std::filesystem::file_size(file);
    std::filesystem::remove(file);
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_WriteSimulatedData)->Arg(1)->Arg(0)->ArgNames({"discrete"})->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
