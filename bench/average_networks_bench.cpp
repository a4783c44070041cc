// Bootstrap averaging as users run it, through the whole program, loading
// included: 37 discrete variables of 2 to 4 levels, each with up to 4
// parents among the variables before it, drawn from random peaked
// distributions; 100 bootstraps of the greedy search without restarts.
// Arguments: individuals, then the -threads value (0 = every core). The
// data file is written once into the temporary folder and reused.
//
//   build-bench/bench/average_networks_bench --benchmark_filter='/20000/'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/output.hpp"
#include "frame/thread_count.hpp"
#include "tasks/program.hpp"

using namespace tarnwick;

namespace {

constexpr unsigned kVariables = 37;

// The study's data file for the number of individuals, written on first use.
std::string studyFile(size_t individuals) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("tarnwick-average-bench-" + std::to_string(individuals) + ".dat");
    if (std::filesystem::exists(path)) return path.string();
    uint64_t state = 37;
    auto uniform = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    std::vector<unsigned> levels(kVariables);
    std::vector<std::vector<unsigned>> parents(kVariables);
    for (unsigned v = 0; v < kVariables; ++v) {
        levels[v] = 2 + static_cast<unsigned>(uniform() * 3);
        const unsigned k = std::min<unsigned>(v, static_cast<unsigned>(uniform() * 5));
        while (parents[v].size() < k) {
            const unsigned p = static_cast<unsigned>(uniform() * v);
            if (std::find(parents[v].begin(), parents[v].end(), p) == parents[v].end()) parents[v].push_back(p);
        }
    }
    // One peaked distribution per variable and parent configuration.
    std::vector<std::vector<std::vector<double>>> tables(kVariables);
    for (unsigned v = 0; v < kVariables; ++v) {
        size_t configurations = 1;
        for (unsigned p : parents[v]) configurations *= levels[p];
        tables[v].resize(configurations);
        for (auto& cumulative : tables[v]) {
            double sum = 0;
            for (unsigned l = 0; l < levels[v]; ++l) cumulative.push_back(sum += std::pow(uniform(), 3));
            for (double& c : cumulative) c /= sum;
        }
    }
    std::ofstream out(path);
    out << "FID IID";
    for (unsigned v = 0; v < kVariables; ++v) out << " v" << v;
    out << "\n";
    std::vector<unsigned> x(kVariables);
    for (size_t i = 0; i < individuals; ++i) {
        out << "f" << i << " i" << i;
        for (unsigned v = 0; v < kVariables; ++v) {
            size_t configuration = 0;
            for (unsigned p : parents[v]) configuration = configuration * levels[p] + x[p];
            const std::vector<double>& cumulative = tables[v][configuration];
            const double u = uniform();
            x[v] = 0;
            while (x[v] + 1 < levels[v] && u > cumulative[x[v]]) ++x[v];
            out << " L" << x[v];
        }
        out << "\n";
    }
    return path.string();
}

void averageBootstraps(benchmark::State& state) {
    const auto individuals = static_cast<size_t>(state.range(0));
    const auto threads = static_cast<unsigned>(state.range(1));
    const std::string data = studyFile(individuals);
    for (auto _ : state) {
        std::vector<std::string> args = {"tarnwick", "-so", "-log", "/dev/null", "-seed", "1", "-threads",
                                         std::to_string(threads), "-input-data", "-input-data-file", data,
                                         "-input-data-discrete", "-average-networks", "-average-networks-bootstraps",
                                         "100"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        runProgram(static_cast<int>(argv.size()), argv.data());
        processState().logBuffer.clear();
        setThreadsOption(1);
    }
    state.counters["threads"] = threads == 0 ? std::thread::hardware_concurrency() : threads;
}

}  // namespace

BENCHMARK(averageBootstraps)
    ->ArgsProduct({{20000}, {1, 2, 4, 8, 0}})
    ->Args({100000, 8})
    ->Args({100000, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

BENCHMARK_MAIN();
