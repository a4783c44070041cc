// Whole runs through the program, load and search, no restarts.
//
// Genotype studies as users run them, load and search through the whole
// program: SNPs from a PLINK fileset (discrete SNPs) and 20 continuous
// phenotypes over 2,000 individuals, complete genotypes, no restarts.
// Arguments: number of SNPs, then the -threads value. Each size is written
// once into the temporary folder (see genome_study.hpp) and reused.
//
//   build-bench/bench/genome_search_bench --benchmark_filter='/10000/'

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "data/data.hpp"
#include "frame/output.hpp"
#include "frame/thread_count.hpp"
#include "genome_study.hpp"
#include "tasks/program.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

namespace {

// One run of the whole program with these arguments, leaving nothing behind
// for the next.
void runWholeProgram(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    runProgram(static_cast<int>(argv.size()), argv.data());
    processState().logBuffer.clear();
    setThreadsOption(1);
}

void runStudy(benchmark::State& state, size_t individuals, unsigned phenotypes) {
    const size_t snps = static_cast<size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const bench::GenomeStudy study = bench::genomeStudy(snps, phenotypes, individuals);
    for (auto _ : state)
        runWholeProgram({"tarnwick", "-so", "-log", "/dev/null", "-seed", "1", "-threads", std::to_string(threads),
                         "-input-data", "-input-data-file", study.bed, "-input-data-discrete-snp", "-input-data",
                         "-input-data-file", study.phenotypes, "-input-data-cts", "-search-models"});
    state.counters["peak_resident_MB"] = static_cast<double>(bench::peakResidentBytes()) / 1e6;
}

void BM_GenomeStudy20Phenotypes2000(benchmark::State& state) { runStudy(state, 2000, 20); }
BENCHMARK(BM_GenomeStudy20Phenotypes2000)
    ->ArgsProduct({{10000, 20000, 40000, 100000}, {1}})
    ->ArgsProduct({{100000}, {2, 4, 8, 0}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

// A 37-variable discrete network (3 levels, up to two parents each, drawn at
// random; the shape of the classic monitoring network) x 20,000
// individuals, written once as a text file, then loaded and searched.
std::string discreteNetworkFile(unsigned variables, size_t individuals) {
    const std::string path = (std::filesystem::temp_directory_path() / "tarnwick-bench" /
                              ("network-" + std::to_string(variables) + "x" + std::to_string(individuals) + ".dat"))
                                 .string();
    if (std::filesystem::exists(path)) return path;
    TaskContext context;
    bench::simulateDiscrete(context.allNodeData(), variables, individuals, 37);
    std::ofstream out(path + ".part");
    out << "FAMID ID";
    for (unsigned v = 1; v <= variables; ++v) out << ' ' << context.allNodeData().getData(v)->name;
    out << '\n';
    for (size_t i = 0; i < individuals; ++i) {
        out << 'F' << i << " I" << i;
        for (unsigned v = 1; v <= variables; ++v) {
            auto* d = static_cast<DiscreteData*>(context.allNodeData().getData(v));
            out << ' ' << d->getLevelName(d->values[i]);
        }
        out << '\n';
    }
    out.close();
    std::filesystem::rename(path + ".part", path);
    return path;
}

void BM_Discrete37x20000LoadAndSearch(benchmark::State& state) {
    const std::string file = discreteNetworkFile(37, 20000);
    for (auto _ : state)
        runWholeProgram({"tarnwick", "-so", "-log", "/dev/null", "-seed", "1", "-threads",
                         std::to_string(state.range(0)), "-input-data", "-input-data-file", file,
                         "-input-data-discrete", "-search-models"});
}
BENCHMARK(BM_Discrete37x20000LoadAndSearch)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
