// Writing continuous node data files (P-cts.dat): bytes of file per second,
// for the kinds of values continuous data holds. The store is filled
// directly, so only the writer is timed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "data/data.hpp"
#include "data/node_data_writer.hpp"
#include "frame/text.hpp"

using namespace tarnwick;

namespace {

// Kind 0: normal draws (simulated data); 1: measurements read from text,
// with three decimals, one value in twenty missing; 2: allele counts 0, 1, 2.
struct ContinuousStore {
    ContinuousStore(unsigned variables, size_t individuals, int kind) {
        bench::quiet();
        std::mt19937_64 rng(3);
        std::normal_distribution<double> normal(0.3, 1.7);
        store.idColumnNames = {"FID", "IID"};
        for (size_t i = 0; i < individuals; ++i) {
            store.individualIds.push_back(cat("F", i + 1));
            store.individualIds.push_back(cat("I", i + 1));
        }
        for (unsigned v = 1; v <= variables; ++v) {
            auto d = std::make_unique<CtsData>(cat("x", v), 1);
            for (size_t i = 0; i < individuals; ++i) {
                switch (kind) {
                case 0: d->addValue(normal(rng), false); break;
                case 1: {
                    const bool missing = rng() % 20 == 0;
                    d->addValue(static_cast<double>(static_cast<int64_t>(rng() % 200000) - 100000) / 1000.0, missing);
                    break;
                }
                default: d->addValue(static_cast<double>(rng() % 3), false); break;
                }
            }
            const Data* data = d.get();
            const unsigned number = store.addData(std::move(d));
            toWrite.push_back({number, data, data->name});
        }
    }
    AllNodeData store;
    VariablesToWrite toWrite;
};

void writeContinuous(benchmark::State& state) {
    ContinuousStore s(500, 20000, static_cast<int>(state.range(0)));
    const std::string prefix = (std::filesystem::temp_directory_path() / "tarnwick-writer-bench").string();
    const std::string file = prefix + "-cts.dat";
    for (auto _ : state) writeNodeData(s.store, s.toWrite, prefix, false, 0, 0, 0);
    state.SetBytesProcessed(static_cast<int64_t>(std::filesystem::file_size(file)) * state.iterations());
    std::filesystem::remove(file);
}

}  // namespace

// 20,000 individuals by 500 continuous variables of each kind of value.
static void BM_WriteContinuousFile(benchmark::State& state) { writeContinuous(state); }
BENCHMARK(BM_WriteContinuousFile)->DenseRange(0, 2)->ArgNames({"kind"})->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
