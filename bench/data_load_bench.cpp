// Loading text data files: throughput and memory per stored value.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench_support.hpp"
#include "data/all_node_data.hpp"
#include "data/blank_fields.hpp"
#include "data/line_reader.hpp"
#include "frame/output.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

using namespace tarnwick;

// Times the complete load, including building and destroying the context, since the clock is never
// paused. `values` is the number of data fields without the ID columns; it only scales the memory
// counter.
static void load(benchmark::State& state, const std::string& path, InputDataType type, size_t values, bool csv = false) {
    bench::quiet();
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    double worstBytesPerValue = 0;
    for (auto _ : state) {
        // Read before the context exists, and again below while it is still alive, so the
        // difference covers the loaded data.
        size_t before = bench::currentResidentBytes();
        auto context = std::make_unique<TaskContext>();
        InputDataTask task;
        task.name = "load";
        task.dataFileName = path;
        task.dataFileType = type;
        task.csv = csv;
        task.context = context.get();
        task.doTask();
        size_t after = bench::currentResidentBytes();
        // Keeps the largest growth, because memory the allocator holds on to from an earlier
        // iteration can make a later one seem cheaper. Growth of 80,000,000 bytes over 10,000,000
        // values counts as 8.
        worstBytesPerValue = std::max(worstBytesPerValue, static_cast<double>(after - before) / values);
        benchmark::DoNotOptimize(context->allNodeData().size());
        processState().logBuffer.clear();
    }
    // Total bytes over all iterations; the library divides by the time to get the throughput.
    state.SetBytesProcessed(static_cast<int64_t>(fileBytes * state.iterations()));
    state.counters["resident_bytes_per_value"] = worstBytesPerValue;
}

// The same file with commas between the fields, written once beside it.
static std::string commaSeparated(const std::string& path) {
    const std::string csv = path + ".csv";
    // Only existence is checked, so a regenerated source file needs its .csv deleted as well.
    if (std::filesystem::exists(csv)) return csv;
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Replacing every space is enough because the generated files put exactly one between fields
    // and none inside them. The size stays the same, so throughputs of both forms compare
    // directly.
    std::replace(text.begin(), text.end(), ' ', ',');
    const std::string part = csv + ".part";
    // The temporary stream is closed at the end of this statement, so the text is on file before
    // the rename.
    std::ofstream(part, std::ios::binary) << text;
    std::filesystem::rename(part, csv);
    return csv;
}

// The line reader and field splitter alone over the same file: the speed a
// loader reaches when parsing and storing the values cost nothing.
static void split(benchmark::State& state, const std::string& path) {
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // A new reader per iteration, so opening and reading the file are part of the time.
        LineReader reader;
        reader.open(path);
        BlankFields fieldsOfLine;
        std::string_view line;
        size_t fields = 0;
        while (reader.nextLine(line)) {
            fieldsOfLine.split(line);
            // The sum gives the loop a result to keep. The files used here have 10,001 lines,
            // header included, of 1,002 fields, ID columns included.
            fields += fieldsOfLine.size();
        }
        benchmark::DoNotOptimize(fields);
    }
    state.SetBytesProcessed(static_cast<int64_t>(fileBytes * state.iterations()));
}

// The file is generated while the argument is evaluated, before the timed loop starts.
static void BM_SplitContinuous10kx1000(benchmark::State& state) { split(state, bench::continuousFile(10000, 1000)); }
BENCHMARK(BM_SplitContinuous10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SplitDiscrete10kx1000(benchmark::State& state) { split(state, bench::discreteFile(10000, 1000, 3)); }
BENCHMARK(BM_SplitDiscrete10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 individuals by 1,000 continuous variables.
static void BM_LoadContinuous10kx1000(benchmark::State& state) {
    load(state, bench::continuousFile(10000, 1000), InputDataType::Cts, 10000 * 1000);
}
// Fixed at three passes, since each one parses ten million values.
BENCHMARK(BM_LoadContinuous10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same, comma-separated.
static void BM_LoadContinuousCsv10kx1000(benchmark::State& state) {
    // Both the source file and its comma-separated copy are made before timing begins.
    load(state, commaSeparated(bench::continuousFile(10000, 1000)), InputDataType::Cts, 10000 * 1000, true);
}
BENCHMARK(BM_LoadContinuousCsv10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 10,000 individuals by 1,000 discrete variables of 3 levels.
static void BM_LoadDiscrete10kx1000(benchmark::State& state) {
    load(state, bench::discreteFile(10000, 1000, 3), InputDataType::Discrete, 10000 * 1000);
}
BENCHMARK(BM_LoadDiscrete10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same file as factors: each column a main variable and one more for its third level.
static void BM_LoadFactor10kx1000(benchmark::State& state) {
    // The divisor stays at the ten million fields of the file, however many variables a column
    // turns into, so the memory counter compares directly with the discrete load.
    load(state, bench::discreteFile(10000, 1000, 3), InputDataType::Factor, 10000 * 1000);
}
BENCHMARK(BM_LoadFactor10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_LoadDiscreteCsv10kx1000(benchmark::State& state) {
    load(state, commaSeparated(bench::discreteFile(10000, 1000, 3)), InputDataType::Discrete, 10000 * 1000, true);
}
BENCHMARK(BM_LoadDiscreteCsv10kx1000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
