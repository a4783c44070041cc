// Writing doubles in the default stream format: the fast general-format
// writer against std::to_chars and a std::ostream, on the kinds of values
// node data holds. Bytes per second count the characters written.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame/general_number.hpp"

using namespace tarnwick;

namespace {

constexpr size_t kValues = 1 << 16;

// Kind 0: normal draws (simulated continuous data); 1: data read from text
// with two to four decimals; 2: allele counts 0, 1, 2; 3: values at every
// scale from 1e-30 to 1e30.
std::vector<double> values(int kind) {
    std::mt19937_64 rng(7);
    std::normal_distribution<double> normal(0.3, 1.7);
    std::vector<double> v(kValues);
    for (double& x : v) {
        switch (kind) {
        case 0: x = normal(rng); break;
        case 1: x = static_cast<double>(static_cast<int64_t>(rng() % 200000) - 100000) / 1000.0; break;
        case 2: x = static_cast<double>(rng() % 3); break;
        default: x = normal(rng) * std::pow(10.0, static_cast<int>(rng() % 61) - 30); break;
        }
    }
    return v;
}

template <typename Write>
void run(benchmark::State& state, Write write) {
    const std::vector<double> v = values(static_cast<int>(state.range(0)));
    std::string out(kValues * (kGeneralNumberRoom + 1), '\0');
    size_t bytes = 0;
    for (auto _ : state) {
        char* p = out.data();
        for (double x : v) {
            p = write(p, x);
            *p++ = ' ';
        }
        bytes += static_cast<size_t>(p - out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kValues));
}

}  // namespace

static void BM_GeneralNumber(benchmark::State& state) { run(state, writeGeneralNumber); }

static void BM_ToChars(benchmark::State& state) {
    run(state, [](char* p, double x) {
        return std::to_chars(p, p + kGeneralNumberRoom, x, std::chars_format::general, 6).ptr;
    });
}

static void BM_Ostream(benchmark::State& state) {
    std::ostringstream stream;
    run(state, [&stream](char* p, double x) {
        stream.str({});
        stream << x;
        const std::string s = stream.str();
        return std::copy(s.begin(), s.end(), p);
    });
}

BENCHMARK(BM_GeneralNumber)->DenseRange(0, 3)->ArgNames({"kind"});
BENCHMARK(BM_ToChars)->DenseRange(0, 3)->ArgNames({"kind"});
BENCHMARK(BM_Ostream)->DenseRange(0, 3)->ArgNames({"kind"});

BENCHMARK_MAIN();
