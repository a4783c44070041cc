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
