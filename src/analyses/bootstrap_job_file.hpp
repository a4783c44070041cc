#pragma once
// The file of one cluster job's share of the bootstraps, and reading the
// files of all jobs back for the merge.
//
// A job file is text: a header naming the whole run (bootstraps, starting
// seed, method, restarts, individuals) and the job's range, then for every
// bootstrap of the range its number, its score, the generator's state after
// it and its edge shares. Scores and shares are written as hexadecimal
// floating point, so they read back to the same bits: a merge adds exactly
// the values a single run adds, in the same order, and gives the same files.
//
//   tarnwick average networks job file 1
//   bootstraps 100 seed 7 method bootstrapping random-restarts 0 jitter-restarts 0 individuals 300
//   job 2 jobs 4 first 26 last 50
//   bootstrap 26 score -0x1.6e8a3p+10 state 2749305345 edges 3
//   <first name>\t<second name>\t<strength>\t<direction>
//   ...
//   end

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/edge_totals.hpp"

namespace tarnwick {

// What every job of one run shares.
struct BootstrapRunHeader {
    unsigned bootstraps = 0;
    uint32_t seed = 0;
    std::string method;   // "bootstrapping" or "weighted"
    unsigned randomRestarts = 0;
    unsigned jitterRestarts = 0;
    size_t individuals = 0;
    bool operator==(const BootstrapRunHeader&) const = default;
};

struct JobBootstrap {
    unsigned bootstrap = 0;   // 1-based
    double score = 0;
    uint32_t finalRandomState = 0;
    std::vector<EdgeShare> edges;
};

struct BootstrapJob {
    BootstrapRunHeader run;
    unsigned job = 0, jobs = 0;
    unsigned first = 0, last = 0;
    std::vector<JobBootstrap> bootstraps;
};

// The bootstraps of job `job` of `jobs` (1-based): first .. last, empty
// (first > last) when there are more jobs than bootstraps.
void jobRange(unsigned bootstraps, unsigned job, unsigned jobs, unsigned& first, unsigned& last);

// Writes the file; a file that cannot be written stops the run naming it.
void writeBootstrapJobFile(const std::string& fileName, const BootstrapJob& job);

// Reads a job file; anything that is not a job file as written above stops
// the run naming the file and line.
BootstrapJob readBootstrapJobFile(const std::string& fileName);

// The bootstraps 1 .. bootstraps of `run`, in order, from the files; fatal
// when a file belongs to another run or a bootstrap is missing or repeated.
std::vector<JobBootstrap> mergeBootstrapJobs(const std::vector<std::string>& fileNames, const BootstrapRunHeader& run);

}  // namespace tarnwick
