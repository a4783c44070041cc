// Imputation of mixed data: half discrete (3 levels), half continuous, from
// random sparse networks; a share of the individuals has one missing value
// (every fifth of them two). Each individual with missing values costs a
// search on its training sample, so the time grows with the individuals
// imputed times the cost of a search. One run per case (the first pass
// imputes every value that has a donor, so passes 2 and 3 rarely run).
//
// Two further shapes: the same with jitter restarts (each fit searches its
// sample several times), and every individual missing one of two closely
// linked variables, the one half the one and the other half the other, so
// that a donor with both exists only once some are filled: every individual
// is fitted in pass 1, and those it leaves (the counter leftAfterPass1
// gives their values) are fitted again in pass 2 on the same sample.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "frame/thread_count.hpp"
#include "tasks/impute_network_data_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

// Marks `withMissing` individuals, spread evenly, as missing in one or two
// variables each (chosen by the generator).
void removeValues(AllNodeData& store, size_t individuals, size_t withMissing) {
    const unsigned variables = static_cast<unsigned>(store.size());
    seedRandom(17);
    for (size_t k = 0; k < withMissing; ++k) {
        const size_t i = k * individuals / withMissing;
        const int count = k % 5 == 4 ? 2 : 1;
        for (int m = 0; m < count; ++m) {
            Data* data = store.getData(1 + randomBelow(variables));
            data->missing.set(i, true);
            if (auto* d = dynamic_cast<DiscreteData*>(data)) d->values.set(i, 0);
        }
    }
}

// The first two continuous variables made closely linked (the second the
// first plus a little noise); the odd individuals miss the first, the even
// ones the second.
void removeLinkedPair(AllNodeData& store, unsigned discreteVariables) {
    auto& first = dynamic_cast<CtsData&>(*store.getData(discreteVariables + 1));
    auto& second = dynamic_cast<CtsData&>(*store.getData(discreteVariables + 2));
    seedRandom(23);
    for (size_t i = 0; i < first.values.size(); ++i) {
        second.values[i] = first.values[i] + 0.1 * (nextUniform() - 0.5);
        (i % 2 == 0 ? first : second).missing.set(i, true);
    }
}

enum class Shape { Spread, LinkedPair };

void runImputation(benchmark::State& state, Shape shape, unsigned jitterRestarts) {
    const unsigned variables = static_cast<unsigned>(state.range(0));
    const size_t individuals = static_cast<size_t>(state.range(1));
    const size_t withMissing = static_cast<size_t>(state.range(2));
    setThreadsOption(state.range(3) > 0 ? static_cast<unsigned>(state.range(3)) : 1);
    bench::quiet();
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<TaskContext>();
        bench::simulateDiscrete(context->allNodeData(), variables / 2, individuals, 3);
        bench::simulateContinuous(context->allNodeData(), variables - variables / 2, individuals, 4);
        if (shape == Shape::Spread) removeValues(context->allNodeData(), individuals, withMissing);
        else removeLinkedPair(context->allNodeData(), variables / 2);
        ImputeNetworkDataTask task;
        task.name = "impute";
        task.context = context.get();
        task.showProgress = false;
        task.jitterRestarts = jitterRestarts;
        seedRandom(1);
        state.ResumeTiming();
        task.doTask();
        state.counters["imputed"] = task.individualsImputed;
        state.counters["passes"] = 1 + (task.notImputedAfterPass[0] > 0) + (task.notImputedAfterPass[1] > 0);
        state.counters["leftAfterPass1"] = task.notImputedAfterPass[0];
    }
}

void imputation(benchmark::State& state) { runImputation(state, Shape::Spread, 0); }
void imputationJitter(benchmark::State& state) { runImputation(state, Shape::Spread, 2); }
void imputationLinkedPair(benchmark::State& state) { runImputation(state, Shape::LinkedPair, 0); }

}  // namespace

// Arguments: variables, individuals, individuals with missing values, and
// the threads the searches score their candidates on (-threads).
// The two targets, on one thread and on eight.
BENCHMARK(imputation)->Args({30, 2000, 200, 1})->Args({30, 2000, 200, 8})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(imputation)->Args({50, 10000, 1000, 1})->Args({50, 10000, 1000, 8})->Unit(benchmark::kMillisecond)->Iterations(1);
// Growth with the individuals (10% of them imputed) and with the variables.
BENCHMARK(imputation)->Args({50, 10000, 50, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(imputation)->Args({30, 1000, 100, 1})->Args({30, 4000, 400, 1})->Args({30, 8000, 800, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(imputation)->Args({10, 2000, 200, 1})->Args({20, 2000, 200, 1})->Args({40, 2000, 200, 1})
    ->Args({60, 2000, 200, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
// Two jitter restarts per fit; and the linked pair, which runs pass 2 (the
// third argument is not used: every individual misses a value).
BENCHMARK(imputationJitter)->Args({30, 2000, 200, 1})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(imputationLinkedPair)->Args({30, 400, 400, 1})->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
