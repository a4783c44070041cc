// Genotype studies as users run them, load and search through the whole
// program: SNPs from a PLINK fileset (discrete SNPs) and 20 continuous
// phenotypes over 2,000 individuals, complete genotypes, no restarts.
// Arguments: number of SNPs, then the -threads value. Each size is written
// once into the temporary folder (see genome_study.hpp) and reused.
//
//   build-bench/bench/genome_search_bench --benchmark_filter='/10000/'

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.hpp"
#include "frame/output.hpp"
#include "frame/thread_count.hpp"
#include "genome_study.hpp"
#include "tasks/program.hpp"

using namespace tarnwick;

namespace {

void runStudy(benchmark::State& state, size_t individuals, unsigned phenotypes) {
    const size_t snps = static_cast<size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const bench::GenomeStudy study = bench::genomeStudy(snps, phenotypes, individuals);
    for (auto _ : state) {
        std::vector<std::string> args = {"tarnwick", "-so", "-log", "/dev/null", "-seed", "1",
                                         "-threads", std::to_string(threads),
                                         "-input-data", "-input-data-file", study.bed, "-input-data-discrete-snp",
                                         "-input-data", "-input-data-file", study.phenotypes, "-input-data-cts",
                                         "-search-models"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        runProgram(static_cast<int>(argv.size()), argv.data());
        processState().logBuffer.clear();
        setThreadsOption(1);
    }
    state.counters["peak_resident_MB"] = static_cast<double>(bench::peakResidentBytes()) / 1e6;
}

void BM_GenomeStudy20Phenotypes2000(benchmark::State& state) { runStudy(state, 2000, 20); }
BENCHMARK(BM_GenomeStudy20Phenotypes2000)
    ->ArgsProduct({{10000, 20000, 40000, 100000}, {1}})
    ->ArgsProduct({{100000}, {2, 4, 8, 0}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
