// Full greedy searches (no restarts) on data drawn from random sparse networks.

#include <benchmark/benchmark.h>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;


static void BM_SearchDiscrete(benchmark::State& state) {
    bench::timeSearch(state, bench::simulateDiscrete, static_cast<unsigned>(state.range(0)), static_cast<size_t>(state.range(1)), 11);
}
// The first pair, 200 variables by 2,000 individuals, is the base. Each other pair halves or
// doubles one of the two numbers, so the cost of variables and of individuals can be read apart.
BENCHMARK(BM_SearchDiscrete)->Args({200, 2000})->Args({100, 2000})->Args({400, 2000})->Args({200, 1000})->Args({200, 4000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_SearchContinuous(benchmark::State& state) {
    bench::timeSearch(state, bench::simulateContinuous, static_cast<unsigned>(state.range(0)), static_cast<size_t>(state.range(1)), 11);
}
// The base here is 100 variables by 5,000 individuals, varied in the same way. Iterations(1) stops
// the library from repeating a long search.
BENCHMARK(BM_SearchContinuous)->Args({100, 5000})->Args({50, 5000})->Args({200, 5000})->Args({100, 2500})->Args({100, 10000})
    ->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
