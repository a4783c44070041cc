// What a run of numbered items costs beyond its work: 64 items of almost no
// work on 2, 4 and 8 threads (the threads' start and end, or their waking),
// as every rescoring of a search and every read of a .bed pays it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>

#include "frame/parallel_items.hpp"

using namespace tarnwick;

namespace {

void BM_RunOfItems(benchmark::State& state) {
    const unsigned threads = static_cast<unsigned>(state.range(0));
    std::atomic<size_t> done{0};
    for (auto _ : state) {
        forEachItem(64, threads, [&](unsigned, size_t item) { done.fetch_add(item, std::memory_order_relaxed); });
    }
    benchmark::DoNotOptimize(done.load());
}

}  // namespace

BENCHMARK(BM_RunOfItems)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

BENCHMARK_MAIN();
