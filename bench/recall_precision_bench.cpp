// One iteration of the recall-and-precision estimate on 2,000 individuals x
// 20 mixed variables with a tenth of the individuals incomplete, and the
// pieces an iteration is made of: one imputation, one search and one
// simulation on the same data.

#include <benchmark/benchmark.h>

#include <random>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "network/network.hpp"
#include "tasks/impute_estimate_recall_precision_task.hpp"
#include "tasks/impute_network_data_task.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/simulate_network_data_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

// Times whole tasks, each run on a study made for it alone. studyContext() fills a store with
// variables, marks some values missing and sets up a network, and timeOnStudy() hands the result
// to a small function that configures one task and runs it. Since a task may change the data or
// networks in its context, the context is rebuilt for each iteration and never shared between
// benchmarks.
constexpr size_t kIndividuals = 2000;
// Discrete data, continuous data and missing values use this seed, plus 1 and plus 2, so their
// draws differ yet repeat from run to run.
constexpr unsigned kSeed = 11;

// 10 discrete and 10 continuous variables; every tenth individual, drawn at
// random, loses the value of one variable.
std::unique_ptr<TaskContext> studyContext() {
    auto context = std::make_unique<TaskContext>();
    AllNodeData& store = context->allNodeData();
    bench::simulateDiscrete(store, 10, kIndividuals, kSeed);
    bench::simulateContinuous(store, 10, kIndividuals, kSeed + 1);
    std::mt19937_64 rng(kSeed + 2);
    for (size_t i = 0; i < kIndividuals; ++i) {
        if (rng() % 10 != 0) continue;
        // Data numbers start at 1: with 20 variables the remainder is 0 to 19, giving 1 to 20.
        Data* d = store.getData(static_cast<unsigned>(1 + rng() % store.size()));
        // Only the flag changes; the simulated value stays stored beneath it.
        d->missing.set(i, true);
    }
    std::string name;
    // Called for its effect, with the result dropped. It must follow the data, or the network
    // would lack variables.
    context->getPreviousNetwork(name);   // builds "defaultNetwork" over every variable
    return context;
}

// Runs `work` with only that call on the clock; making and freeing the study happen while timing
// is paused.
template <class Work>
void timeOnStudy(benchmark::State& state, Work work) {
    bench::quiet();
    for (auto _ : state) {
        state.PauseTiming();
        auto context = studyContext();
        // Seeded after the study is made, so the task starts from the same random state whatever
        // the setup drew.
        seedRandom(kSeed);
        state.ResumeTiming();
        work(*context);
        state.PauseTiming();
        // Freed here while paused; left to the end of the scope, it would be counted in the time.
        context.reset();
        state.ResumeTiming();
    }
}

}  // namespace

static void BM_EstimateOneIteration(benchmark::State& state) {
    timeOnStudy(state, [](TaskContext& context) {
        ImputeEstimateRecallPrecisionTask task;
        task.name = "estimate";
        task.context = &context;
        task.doTask();
    });
}
// One iteration, so the figure is a single run.
BENCHMARK(BM_EstimateOneIteration)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_ImputeOnce(benchmark::State& state) {
    timeOnStudy(state, [](TaskContext& context) {
        ImputeNetworkDataTask task;
        task.name = "i ";
        task.context = &context;
        task.randomTraining = true;
        task.showProgress = false;
        task.doTask();
    });
}
BENCHMARK(BM_ImputeOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_SearchOnce(benchmark::State& state) {
    timeOnStudy(state, [](TaskContext& context) {
        SearchNetworkModelsTask task;
        task.context = &context;
        task.rescoreAtEnd = true;
        task.doTask();
    });
}
BENCHMARK(BM_SearchOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_SimulateOnce(benchmark::State& state) {
    timeOnStudy(state, [](TaskContext& context) {
        SimulateNetworkDataTask task;
        task.name = "s d";
        task.context = &context;
        task.newData = true;
        // As many simulated individuals as the study holds, 2,000.
        task.numberOfSimulations = static_cast<unsigned>(kIndividuals);
        task.doTask();
    });
}
BENCHMARK(BM_SimulateOnce)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
