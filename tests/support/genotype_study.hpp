#pragma once
// Small genotype studies on disk for the search tests: a PLINK fileset
// written from genotype counts, and loading files as a run's input-data
// tasks do.

#include <cstdint>
#include <string>
#include <vector>

#include "data/data_file_input.hpp"
#include "support/test_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick::testing {

// A fixed stream of numbers, so a fixture is the same on every machine.
struct FixedStream {
    uint32_t state;
    uint32_t next(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

// <prefix>.bed/.bim/.fam in `dir`: one SNP per entry of `genotypes`, each the
// allele counts (0, 1, 2; -1 missing) of the individuals F<i> I<i>.
inline void writeFileset(const ScratchDir& dir, const std::string& prefix, const std::vector<std::vector<int>>& genotypes) {
    const size_t individuals = genotypes.empty() ? 0 : genotypes[0].size();
    std::string fam, bim, bed = {'\x6C', '\x1B', '\x01'};
    for (size_t i = 0; i < individuals; ++i)
        fam.append("F").append(std::to_string(i)).append(" I").append(std::to_string(i)).append(" 0 0 1 -9\n");
    for (size_t s = 0; s < genotypes.size(); ++s) {
        bim.append("1 rs").append(std::to_string(s + 1)).append(" 0 ").append(std::to_string(100 * (s + 1))).append(" A G\n");
        for (size_t i = 0; i < individuals; i += 4) {
            unsigned byte = 0;
            for (size_t k = 0; k < 4 && i + k < individuals; ++k) {
                const int v = genotypes[s][i + k];
                byte |= (v < 0 ? 1u : v == 2 ? 0u : v == 1 ? 2u : 3u) << (2 * k);
            }
            bed += static_cast<char>(byte);
        }
    }
    dir.write(prefix + ".fam", fam);
    dir.write(prefix + ".bim", bim);
    dir.write(prefix + ".bed", bed);
}

// Loads a data file into the context as input-data task number `number`.
inline void loadDataFile(TaskContext& context, const std::string& file, InputDataType type, unsigned number) {
    InputDataTask task;
    task.name = "load" + std::to_string(number);
    task.dataFileName = file;
    task.dataFileType = type;
    task.context = &context;
    task.doTask();
}

}  // namespace tarnwick::testing
