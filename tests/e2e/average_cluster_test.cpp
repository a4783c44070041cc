// The shipped SLURM split of a bootstrap average, run for real on the
// one-node cluster of scripts/slurm-local.sh: a job array of 4 jobs, then
// the merge, which writes the files of a single run byte for byte.

#include <gtest/gtest.h>

#include "support/bootstrap_study.hpp"
#include "support/interop_peers.hpp"

namespace tarnwick::testing {
namespace {

TEST(AverageCluster, SlurmArrayOfFourJobsMergesToTheSingleRun) {
    REQUIRE_PEER(haveSlurm(), "a SLURM cluster (scripts/slurm-local.sh start)");
    expectSplitAverageMatchesSingleRun("average-slurm.sh");
}

}  // namespace
}  // namespace tarnwick::testing
