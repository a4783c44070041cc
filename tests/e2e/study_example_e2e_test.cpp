// The shipped whole-study example (examples/study.par) keeps working: its
// quick version runs to the end on a copy of its files and writes every
// result it promises.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kExamples = fs::path(TARNWICK_TEST_DATA) / ".." / ".." / "examples";

TEST(StudyExample, QuickVersionRunsAndWritesItsResults) {
    ScratchDir dir;
    for (const char* file : {"study.par", "quick.par"}) fs::copy_file(kExamples / file, dir.path() / file);
    fs::copy(kExamples / "study", dir.path() / "study", fs::copy_options::recursive);
    fs::create_directories(dir.path() / "out" / "study");

    RunResult r = runTarnwick({"study.par", "quick.par"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("out/study/study.log"), r.out);
    for (const char* file : {"simulated-network.dat", "search-path.txt", "network.dat", "network-structure.txt",
                             "network-nodes.dat", "network-edges.dat", "network-plot.R", "equivalent-networks.txt",
                             "imputed-discrete.dat", "imputed-cts.dat", "imputed-SNPs-discrete.dat", "posteriors.dat",
                             "average-network.dat", "average.R"})
        EXPECT_TRUE(dir.exists(std::string("out/study/") + file)) << file;

    // The imputed data are complete.
    for (const char* file : {"imputed-discrete.dat", "imputed-cts.dat", "imputed-SNPs-discrete.dat"})
        EXPECT_EQ(dir.read(std::string("out/study/") + file).find("NA"), std::string::npos) << file;

    // Recall and precision of the learnt and of the average network, both percentages.
    for (const char* file : {"recall-precision.txt", "recall-precision-average.txt"}) {
        std::istringstream line(dir.read(std::string("out/study/") + file));
        double recall = -1, precision = -1;
        line >> recall >> precision;
        EXPECT_GE(recall, 0) << file;
        EXPECT_LE(recall, 100) << file;
        EXPECT_GE(precision, 0) << file;
        EXPECT_LE(precision, 100) << file;
    }
}

}  // namespace
}  // namespace tarnwick::testing
