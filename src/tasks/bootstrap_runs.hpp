#pragma once
// The bootstrap searches of the average-networks task, on the threads of
// -threads.
//
// Bootstrap k (from 1) seeds the generator with startSeed + k - 1, draws
// its sample into the copy, gives the copy the source's constraints (and so
// the whitelisted edges alone), runs the search with its restarts on it,
// and records the copy's score as its node scores sum it, the edge shares of
// the network found (analyses/edge_shares.hpp) and the generator's state
// afterwards. Every thread works in a store of its own on a mirror of the
// copy, with its own sample, search and generator, and nothing a bootstrap
// finds depends on another; the results come back by bootstrap number, so
// the caller combines them in bootstrap order and gets the same sums,
// files and log for any number of threads.

#include <cstdint>
#include <string>
#include <vector>

#include "analyses/bootstrap_data.hpp"
#include "analyses/edge_totals.hpp"

namespace tarnwick {

class Network;
class ProgressDisplay;

struct BootstrapResult {
    double score = 0;
    uint32_t finalRandomState = 0;
    std::vector<EdgeShare> edges;
};

struct BootstrapSettings {
    std::string copyName;            // the copy's registered name; its variables are "<copyName>-..."
    unsigned randomRestarts = 0;
    unsigned jitterRestarts = 0;
    bool weighted = false;
    uint32_t startSeed = 0;
};

// Runs bootstraps first .. last (1-based, inclusive). `copy` and `data` are
// the copy and the bootstrap data set up for it (with percentage 0, as
// averaging does); they are not changed.
// `progress`, when given, advances by one per bootstrap done.
std::vector<BootstrapResult> runBootstraps(const Network& source, const Network& copy, const BootstrapData& data,
                                           const BootstrapSettings& settings, unsigned first, unsigned last,
                                           ProgressDisplay* progress);

}  // namespace tarnwick
