#pragma once
// The peer programs that the interop tests run against, and what a test does
// when its peer is missing.
//
// REQUIRE_PEER(available, name) at the top of a test: when the peer is
// there, nothing happens. When it is missing, the test fails if TARNWICK_CI
// is set (to anything but "" or "0"; .ci/run sets it, because CI installs
// every peer and a skip there would hide a broken install), and otherwise
// skips with a message naming the peer.

#include <cstdlib>
#include <cstring>
#include <string>

namespace tarnwick::testing {

// True when the shell command exits 0; its output is discarded.
inline bool commandSucceeds(const std::string& command) {
    return std::system(("(" + command + ") > /dev/null 2>&1").c_str()) == 0;
}

inline bool havePlink() { return commandSucceeds("command -v plink1.9"); }

inline bool haveRWithIgraph() { return commandSucceeds("Rscript -e 'library(igraph)'"); }

inline bool haveRWithDeal() { return commandSucceeds("Rscript -e 'suppressMessages(library(deal))'"); }

// GNU parallel, not the program of the same name that moreutils ships.
inline bool haveGnuParallel() { return commandSucceeds("parallel --version | grep -q 'GNU parallel'"); }

// A SLURM cluster with an idle node (scripts/slurm-local.sh start).
inline bool haveSlurm() { return commandSucceeds("sinfo -h -o %t | grep -q idle"); }

// True when a missing peer must fail the test rather than skip it.
inline bool peersRequired() {
    const char* value = std::getenv("TARNWICK_CI");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace tarnwick::testing

#define REQUIRE_PEER(available, name)                                                                  \
    do {                                                                                               \
        if (!(available)) {                                                                            \
            if (::tarnwick::testing::peersRequired())                                                  \
                FAIL() << name << " is missing; TARNWICK_CI requires every interop peer"               \
                       << " (scripts/install-deps.sh --interop installs them)";                        \
            GTEST_SKIP() << name << " is missing (scripts/install-deps.sh --interop installs it)";     \
        }                                                                                              \
    } while (0)
