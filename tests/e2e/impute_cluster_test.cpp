// The shipped scripts that split an imputation over a cluster, run for
// real: a SLURM job array on the one-node cluster of scripts/slurm-local.sh
// and GNU parallel on this machine, 4 jobs each, joined into one file per
// kind that holds every individual once, in order, with no value missing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "e2e/impute_study.hpp"
#include "support/interop_peers.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

const std::string kScripts = std::string(TARNWICK_TEST_DATA) + "/../../examples/cluster/";

// The study with values missing here and there, and a parameter file that
// loads it and holds the imputation task.
void prepare(const ScratchDir& dir, const Study& study) {
    std::set<Cell> missing;
    for (size_t i = 2; i <= study.size(); i += 3) missing.insert({i, i % 2 ? "c2" : "d1"});
    for (size_t i = 5; i <= study.size(); i += 11) missing.insert({i, "c3"});
    study.write(dir, missing);
    dir.write("impute.par",
              "-input-data -input-data-file d.dat -input-data-discrete\n"
              "-input-data -input-data-file c.dat -input-data-cts\n"
              "-impute-network-data -impute-network-data-random-restarts 1\n");
}

int runScript(const std::string& command, const ScratchDir& dir) {
    const std::string line = "cd '" + dir.path().string() + "' && TARNWICK='" + TARNWICK_BINARY + "' " + command +
                             " > script.out 2>&1";
    return std::system(line.c_str());
}

// Every individual once, in order, under one header, and no value missing.
void expectJoined(const ScratchDir& dir, const Study& study, const std::string& kind, const std::string& header) {
    const std::string text = dir.read("out-" + kind + ".dat");
    const Table t = readTable(text);
    EXPECT_EQ(t.header, tokens(header)) << kind;
    ASSERT_EQ(t.rows.size(), study.size()) << kind;
    for (size_t i = 1; i <= study.size(); ++i)
        EXPECT_EQ(t.rows[i - 1][0] + " " + t.rows[i - 1][1], study.id(i)) << kind << " row " << i;
    EXPECT_EQ(countNA(t), 0u) << kind;
}

void expectSplitRun(const std::string& script) {
    ScratchDir dir;
    const Study study = Study::generate(200, 31);
    prepare(dir, study);
    ASSERT_EQ(runScript(kScripts + script + " impute.par 4 out", dir), 0) << dir.read("script.out");
    expectJoined(dir, study, "discrete", "ID1 ID2 d1 d2");
    expectJoined(dir, study, "cts", "ID1 ID2 c1 c2 c3");
    // Each job imputed its own share: job 3 of 4 over 200 is 101 to 150.
    EXPECT_NE(dir.read("out.3.out").find("Job 3 of 4\nImputing individuals 101 to 150\n"), std::string::npos);
}

TEST(ImputeCluster, SlurmArrayOfFourJobsJoined) {
    REQUIRE_PEER(haveSlurm(), "a SLURM cluster (scripts/slurm-local.sh start)");
    expectSplitRun("impute-slurm.sh");
}

TEST(ImputeCluster, GnuParallelOfFourJobsJoined) {
    REQUIRE_PEER(haveGnuParallel(), "GNU parallel");
    expectSplitRun("impute-parallel.sh");
}

TEST(ImputeCluster, AFailedJobFailsTheSplitRun) {
    REQUIRE_PEER(haveGnuParallel(), "GNU parallel");
    ScratchDir dir;
    prepare(dir, Study::generate(40, 32));
    dir.write("bad.par", "-input-data -input-data-file missing.dat -input-data-cts\n-impute-network-data\n");
    EXPECT_NE(runScript(kScripts + "impute-parallel.sh bad.par 2 out", dir), 0);
    EXPECT_FALSE(dir.exists("out-cts.dat"));
}

}  // namespace
}  // namespace tarnwick::testing
