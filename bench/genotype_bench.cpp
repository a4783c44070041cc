// PLINK binary genotype filesets: reading them into the store, writing node
// data back out (text files and a fileset), and, when plink1.9 is installed,
// the time plink1.9 takes to copy the same fileset (--make-bed) for comparison.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "data/node_data_writer.hpp"
#include "frame/output.hpp"
#include "network/network.hpp"
#include "network/network_variables.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;
namespace fs = std::filesystem;

namespace {

fs::path benchDir() {
    fs::path dir = fs::temp_directory_path() / "tarnwick-bench";
    fs::create_directories(dir);
    return dir;
}

// A fileset of random genotypes (1% missing), written once and reused; returns the .bed path.
std::string genotypeFileset(size_t snps, size_t individuals) {
    // The name carries only the two sizes, so benchmarks of the same size share one fileset
    // whatever data type they load it as. A change to the generated data needs a new name, or the
    // old files are reused.
    const std::string stem =
        (benchDir() / ("geno-" + std::to_string(individuals) + "x" + std::to_string(snps))).string();
    if (fs::exists(stem + ".bed") && fs::exists(stem + ".bim") && fs::exists(stem + ".fam")) return stem + ".bed";
    std::mt19937_64 rng(42);
    {
        std::FILE* fam = std::fopen((stem + ".fam").c_str(), "w");
        for (size_t i = 1; i <= individuals; ++i) std::fprintf(fam, "F%zu I%zu 0 0 1 -9\n", i, i);
        std::fclose(fam);
        std::FILE* bim = std::fopen((stem + ".bim").c_str(), "w");
        for (size_t s = 1; s <= snps; ++s) std::fprintf(bim, "%zu rs%zu 0 %zu A G\n", s % 22 + 1, s, s * 100);
        std::fclose(bim);
    }
    // The .bed gets its final name only once it is complete, so an interrupted run leaves a .part
    // file that the reuse test above does not accept.
    const std::string part = stem + ".bed.part";
    std::FILE* bed = std::fopen(part.c_str(), "wb");
    const unsigned char header[3] = {0x6C, 0x1B, 0x01};
    std::fwrite(header, 1, 3, bed);
    // Rounds up to whole bytes at four genotypes each: 5,000 individuals take 1,250 bytes, 5,001
    // take 1,251 with the spare bits left zero.
    const size_t bytesPerSnp = (individuals + 3) / 4;
    std::vector<unsigned char> row(bytesPerSnp);
    static const unsigned kCodes[3] = {0b00, 0b10, 0b11};
    for (size_t s = 0; s < snps; ++s) {
        std::fill(row.begin(), row.end(), 0);
        for (size_t i = 0; i < individuals; ++i) {
            uint64_t r = rng() % 100;
            // Of the 100 values of r, 0 gives the missing code and 1 to 99 split evenly by
            // remainder, 33 for each of the three genotypes.
            unsigned code = r == 0 ? 0b01 : kCodes[r % 3];
            row[i / 4] = static_cast<unsigned char>(row[i / 4] | (code << (2 * (i % 4))));
        }
        std::fwrite(row.data(), 1, row.size(), bed);
    }
    std::fclose(bed);
    fs::rename(part, stem + ".bed");
    return stem + ".bed";
}

// Runs the program's own input task on the .bed. The task only borrows the context and ends with
// this function, while the caller owns the filled context.
std::unique_ptr<TaskContext> load(const std::string& bed, InputDataType type) {
    auto context = std::make_unique<TaskContext>();
    InputDataTask task;
    task.name = "load";
    task.dataFileName = bed;
    task.dataFileType = type;
    task.context = context.get();
    task.doTask();
    return context;
}

void readFileset(benchmark::State& state, size_t snps, size_t individuals, InputDataType type) {
    bench::quiet();
    // Outside the timed loop, so writing the fileset on first use does not count as reading.
    const std::string bed = genotypeFileset(snps, individuals);
    const double bedBytes = static_cast<double>(fs::file_size(bed));
    const double genotypes = static_cast<double>(snps) * static_cast<double>(individuals);
    double worstBytesPerGenotype = 0;
    for (auto _ : state) {
        size_t before = bench::currentResidentBytes();
        auto context = load(bed, type);
        size_t after = bench::currentResidentBytes();
        // Keeps the largest growth of any iteration. For scale, 125 MB over 100,000 x 5,000
        // genotypes would be 0.25 bytes each, the density of the .bed itself.
        worstBytesPerGenotype = std::max(worstBytesPerGenotype, static_cast<double>(after - before) / genotypes);
        benchmark::DoNotOptimize(context->allNodeData().size());
        state.PauseTiming();
        // Must come before the trim, which can only hand back memory that has already been freed.
        // Both stay untimed, so the result is the load alone.
        context.reset();
        malloc_trim(0);   // so the next load's growth in resident memory is its own
        processState().logBuffer.clear();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bedBytes * static_cast<double>(state.iterations())));
    state.counters["resident_bytes_per_genotype"] = worstBytesPerGenotype;
    state.counters["peak_resident_MB"] = static_cast<double>(bench::peakResidentBytes()) / 1e6;
}

// 100,000 SNPs by 5,000 individuals as discrete SNPs: 125 MB of .bed.
void BM_ReadDiscreteSnps100kx5k(benchmark::State& state) { readFileset(state, 100000, 5000, InputDataType::DiscreteSnpBinary); }
// A fixed count keeps the library from repeating so large a load until its time estimate settles.
BENCHMARK(BM_ReadDiscreteSnps100kx5k)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 SNPs by 5,000 individuals as continuous SNPs and as SNP factors.
void BM_ReadCtsSnps10kx5k(benchmark::State& state) { readFileset(state, 10000, 5000, InputDataType::CtsSnpBinary); }
BENCHMARK(BM_ReadCtsSnps10kx5k)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_ReadFactorSnps10kx5k(benchmark::State& state) { readFileset(state, 10000, 5000, InputDataType::FactorSnpBinary); }
BENCHMARK(BM_ReadFactorSnps10kx5k)->Unit(benchmark::kMillisecond)->Iterations(3);

// plink1.9 --bfile X --make-bed on the 100,000 x 5,000 fileset, wall clock.
void BM_Plink19MakeBed100kx5k(benchmark::State& state) {
    // A missing plink1.9 marks this benchmark as skipped and lets the others run. The test comes
    // first, so that no fileset is generated for nothing.
    if (std::system("command -v plink1.9 > /dev/null 2>&1") != 0) {
        state.SkipWithError("plink1.9 is not installed");
        return;
    }
    const std::string bed = genotypeFileset(100000, 5000);
    // Drops the four characters of ".bed", because --bfile takes the common stem of the three
    // files.
    const std::string stem = bed.substr(0, bed.size() - 4);
    const std::string out = (benchDir() / "plink-copy").string();
    const std::string command = "plink1.9 --bfile " + stem + " --make-bed --out " + out + " > /dev/null 2>&1";
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("plink1.9 failed");
            return;
        }
        // The work happens in a child process, which this process's CPU time would not show, so
        // the elapsed time, shell start included, is reported by hand. It takes effect through
        // UseManualTime in the registration.
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(fs::file_size(bed)) * state.iterations());
    // plink1.9 does not write every one of these each time; removing a file that does not exist is
    // not an error.
    for (const char* ext : {".bed", ".bim", ".fam", ".log", ".nosex"}) fs::remove(out + ext);
}
BENCHMARK(BM_Plink19MakeBed100kx5k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// Node data output of a loaded fileset over a network of all its variables.
void writeNodeDataOf(benchmark::State& state, size_t snps, size_t individuals, InputDataType type, bool binary) {
    bench::quiet();
    // Loading and building the network happen once, before the loop, so only the writing is timed.
    auto context = load(genotypeFileset(snps, individuals), type);
    std::unique_ptr<Network> network = context->createNetworkFromData();
    const std::string prefix = (benchDir() / "written").string();
    double bytes = 0;
    for (auto _ : state) {
        NodeDataFilesWritten w =
            writeNodeData(*network->allNodeData, variablesToWrite(*network), prefix, binary, 0, 0, 0);
        benchmark::DoNotOptimize(w);
        state.PauseTiming();
        // Starts again in each iteration, so after the loop it holds the size of one complete
        // output, which is then multiplied by the number of iterations.
        bytes = 0;
        // Which of these files appear depends on the data type and on `binary`, so the sizes of
        // those found are added up.
        for (const char* suffix : {".bed", ".bim", ".fam", "-SNPs-discrete.dat", "-SNPs-cts.dat"})
            if (fs::exists(prefix + suffix)) bytes += static_cast<double>(fs::file_size(prefix + suffix));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes * static_cast<double>(state.iterations())));
    // All the writing benchmarks share one prefix. Without this removal, a text run after the
    // fileset run would find the old .bed and add it to its own bytes.
    for (const char* suffix : {".bed", ".bim", ".fam", "-SNPs-discrete.dat", "-SNPs-cts.dat"}) fs::remove(prefix + suffix);
}

// The 100,000 x 5,000 discrete SNPs written back as a fileset.
void BM_WriteFileset100kx5k(benchmark::State& state) { writeNodeDataOf(state, 100000, 5000, InputDataType::DiscreteSnpBinary, true); }
// Here the rate counts the .bim and .fam as well as the .bed, unlike the reading benchmarks, which
// count the .bed alone.
BENCHMARK(BM_WriteFileset100kx5k)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 x 5,000 SNPs written as text: discrete levels, and continuous values.
void BM_WriteDiscreteText10kx5k(benchmark::State& state) { writeNodeDataOf(state, 10000, 5000, InputDataType::DiscreteSnpBinary, false); }
BENCHMARK(BM_WriteDiscreteText10kx5k)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_WriteCtsText10kx5k(benchmark::State& state) { writeNodeDataOf(state, 10000, 5000, InputDataType::CtsSnpBinary, false); }
BENCHMARK(BM_WriteCtsText10kx5k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be at global scope.
BENCHMARK_MAIN();
