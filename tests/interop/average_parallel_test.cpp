// GNU parallel as the peer of the shipped split of a bootstrap average:
// examples/cluster/average-parallel.sh runs 4 jobs and merges them into the
// files of a single run. Without GNU parallel the test skips, or fails under
// CI (support/interop_peers.hpp).

#include <gtest/gtest.h>

#include "support/bootstrap_study.hpp"
#include "support/interop_peers.hpp"

namespace tarnwick::testing {
namespace {

TEST(AverageParallel, FourJobsMergeToTheSingleRun) {
    REQUIRE_PEER(haveGnuParallel(), "GNU parallel");
    expectSplitAverageMatchesSingleRun("average-parallel.sh");
}

}  // namespace
}  // namespace tarnwick::testing
