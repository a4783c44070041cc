#pragma once
// Shared pieces of the benchmarks: synthetic data files and memory readings.

#include <cstddef>
#include <string>

namespace tarnwick::bench {

// Path of a generated whitespace-separated continuous file of rows x columns
// (two ID columns, then the variables); written once and reused.
std::string continuousFile(size_t rows, size_t columns);
// The same for discrete data with `levels` levels per variable.
std::string discreteFile(size_t rows, size_t columns, unsigned levels);

// Peak resident memory of the process so far, in bytes.
size_t peakResidentBytes();
// Current resident memory, in bytes.
size_t currentResidentBytes();

// Keeps the program quiet: no screen output, no log file.
void quiet();

}  // namespace tarnwick::bench

#include <memory>

#include <benchmark/benchmark.h>

namespace tarnwick {
class AllNodeData;
}

namespace tarnwick::bench {

// Fills the store with data drawn from a random sparse network: variable v
// gets up to two parents among the variables before it. Discrete variables
// have 3 levels (data input 1); continuous ones are linear Gaussian (input 2).
void simulateDiscrete(AllNodeData& store, unsigned variables, size_t individuals, unsigned seed);
void simulateContinuous(AllNodeData& store, unsigned variables, size_t individuals, unsigned seed);

// Times one full search (no restarts) per iteration over data that `fill`
// draws; the counters report the edges found and the score.
using FillStore = void (*)(AllNodeData&, unsigned, size_t, unsigned);
void timeSearch(benchmark::State& state, FillStore fill, unsigned variables, size_t individuals, unsigned seed);

}  // namespace tarnwick::bench
