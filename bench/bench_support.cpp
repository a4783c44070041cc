/*
 * Draws repeatable synthetic data for the benchmarks, either as text files in the temporary folder
 * or straight into a data store, and reads the memory use of the process. The file functions share
 * one writer, which returns an existing file instead of drawing it again. The two simulators first
 * draw the parents of every variable, then fill the variables in index order, so a parent's values
 * are ready before a child needs them. timeSearch joins the parts: it silences the output, then
 * fills a fresh context and runs one search per iteration, with the clock stopped during setup and
 * cleanup.
 */
#include "bench_support.hpp"

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <array>
#include <random>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick::bench {

namespace fs = std::filesystem;

// levels == 0 selects standard normal values; otherwise each value is a level from 0 to levels -
// 1. An existing file is recognised by its name alone, so after a change to the drawing code the
// old files must be deleted or they stay in use.
static std::string generated(const std::string& name, size_t rows, size_t columns, unsigned levels) {
    fs::path dir = fs::temp_directory_path() / "tarnwick-bench";
    fs::create_directories(dir);
    fs::path path = dir / name;
    if (fs::exists(path)) return path.string();
    // Written under another name and renamed once closed, so an interrupted run leaves no partial
    // file that the check above would accept next time.
    std::string tmp = path.string() + ".part";
    std::FILE* f = std::fopen(tmp.c_str(), "w");
    std::mt19937_64 rng(42);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::fputs("FAMID ID", f);
    for (size_t c = 0; c < columns; ++c) std::fprintf(f, " v%zu", c + 1);
    std::fputc('\n', f);
    for (size_t r = 0; r < rows; ++r) {
        std::fprintf(f, "F%zu I%zu", r + 1, r + 1);
        for (size_t c = 0; c < columns; ++c) {
            if (levels == 0) std::fprintf(f, " %.6g", normal(rng));
            else std::fprintf(f, " %u", static_cast<unsigned>(rng() % levels));
        }
        std::fputc('\n', f);
    }
    std::fclose(f);
    fs::rename(tmp, path);
    return path.string();
}

std::string continuousFile(size_t rows, size_t columns) {
    return generated("cts-" + std::to_string(rows) + "x" + std::to_string(columns) + ".dat", rows, columns, 0);
}

std::string discreteFile(size_t rows, size_t columns, unsigned levels) {
    return generated("dis" + std::to_string(levels) + "-" + std::to_string(rows) + "x" + std::to_string(columns) + ".dat",
                     rows, columns, levels);
}

size_t peakResidentBytes() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Linux gives ru_maxrss in kilobytes: 50,000 becomes 51,200,000 bytes.
    return static_cast<size_t>(u.ru_maxrss) * 1024;
}

size_t currentResidentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field is the resident size in pages, counted below as 4096 bytes each. If the
        // file cannot be opened or parsed, the result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<size_t>(resident) * 4096;
}

// Changes process-wide state and does not restore it, so benchmarks that run later stay quiet too.
void quiet() {
    processState().screenOutput = false;
    processState().logFileName = "/dev/null";
}

namespace {

// Parents have lower indices than their child, which rules out cycles. The loop starts at 1
// because variable 0 has no candidates and rng() % 0 is undefined. A repeated draw is dropped, not
// redrawn: variable 1 with a count of 2 draws 0 twice and ends with one parent.
std::vector<std::vector<unsigned>> randomParents(unsigned variables, std::mt19937_64& rng) {
    std::vector<std::vector<unsigned>> parents(variables);
    for (unsigned v = 1; v < variables; ++v) {
        unsigned count = static_cast<unsigned>(rng() % 3);
        for (unsigned k = 0; k < count; ++k) {
            unsigned p = static_cast<unsigned>(rng() % v);
            if (std::find(parents[v].begin(), parents[v].end(), p) == parents[v].end()) parents[v].push_back(p);
        }
    }
    return parents;
}

}  // namespace

void simulateDiscrete(AllNodeData& store, unsigned variables, size_t individuals, unsigned seed) {
    std::mt19937_64 rng(seed);
    auto parents = randomParents(variables, rng);
    std::vector<std::vector<unsigned>> values(variables, std::vector<unsigned>(individuals));
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    for (unsigned v = 0; v < variables; ++v) {
        // A table of level probabilities per parent configuration, leaning on one level.
        size_t configurations = 1;
        // Two parents give 9 rows, no parents give 1.
        for (size_t k = 0; k < parents[v].size(); ++k) configurations *= 3;
        std::vector<std::array<double, 3>> table(configurations);
        for (auto& row : table) {
            double a = uniform(rng) + 0.1, b = uniform(rng) + 0.1, c = uniform(rng) + 0.1;
            // The row starts as zeros, so one level gains 2.0, and dividing by the sum makes the
            // row add up to 1. With a = b = c = 0.6 the favoured level gets 2.6 / 3.8 = 0.68 and
            // the others 0.16 each.
            row[rng() % 3] += 2.0;
            double sum = a + b + c + 2.0;
            row = {(row[0] + a) / sum, (row[1] + b) / sum, (row[2] + c) / sum};
        }
        for (size_t i = 0; i < individuals; ++i) {
            size_t config = 0;
            // Parent levels are base-3 digits, the first parent highest: levels 2 and 1 give row 2
            // * 3 + 1 = 7.
            for (unsigned p : parents[v]) config = config * 3 + values[p][i];
            double u = uniform(rng);
            const auto& row = table[config];
            // Level 2 takes whatever is left, so rounding in the row cannot leave u without a
            // level. With a row of 0.2, 0.5, 0.3, u = 0.6 gives level 1.
            values[v][i] = u < row[0] ? 0 : u < row[0] + row[1] ? 1 : 2;
        }
        auto d = std::make_unique<DiscreteData>(cat("d", v + 1), 1);
        for (size_t i = 0; i < individuals; ++i) d->addValue(cat(values[v][i]), false);
        store.addData(std::move(d));
    }
}

void simulateContinuous(AllNodeData& store, unsigned variables, size_t individuals, unsigned seed) {
    std::mt19937_64 rng(seed);
    auto parents = randomParents(variables, rng);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::vector<double>> values(variables, std::vector<double>(individuals));
    for (unsigned v = 0; v < variables; ++v) {
        std::vector<double> weights;
        // A random sign on a size near 0.5, with standard deviation 0.1.
        for (size_t k = 0; k < parents[v].size(); ++k) weights.push_back((rng() % 2 ? 1 : -1) * (0.5 + normal(rng) * 0.1));
        for (size_t i = 0; i < individuals; ++i) {
            double x = normal(rng);
            for (size_t k = 0; k < parents[v].size(); ++k) x += weights[k] * values[parents[v][k]][i];
            values[v][i] = x;
        }
        auto c = std::make_unique<CtsData>(cat("c", v + 1), 2);
        for (size_t i = 0; i < individuals; ++i) c->addValue(values[v][i], false);
        store.addData(std::move(c));
    }
}

void timeSearch(benchmark::State& state, FillStore fill, unsigned variables, size_t individuals, unsigned seed) {
    quiet();
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<TaskContext>();
        // The same seed fills a new store each time, so every iteration searches identical data.
        fill(context->allNodeData(), variables, individuals, seed);
        SearchNetworkModelsTask task;
        task.context = context.get();
        seedRandom(seed);   // ties between equal gains are broken by the generator
        state.ResumeTiming();
        task.doTask();
        state.PauseTiming();
        state.counters["edges"] = task.network->countNodesAndEdges().edges;
        state.counters["score"] = task.bestScore;
        // The counters above read the network, so it is released only now, and before the context
        // whose data it was learnt from.
        task.network = nullptr;
        context.reset();
        processState().logBuffer.clear();
        state.ResumeTiming();
    }
}

}  // namespace tarnwick::bench
