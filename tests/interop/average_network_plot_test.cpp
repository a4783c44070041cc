// R with igraph as the peer of the average network's R code: the script an
// average-networks run writes runs under Rscript in the run's directory and
// draws both pictures, the threshold estimate and the network, and igraph
// holds the edges above the threshold. Without Rscript and igraph the test
// skips, or fails under CI (support/interop_peers.hpp).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "support/bootstrap_study.hpp"
#include "support/interop_peers.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

bool isPng(const std::string& bytes) { return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

int runR(const ScratchDir& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.path().string() + "' && Rscript " + arguments + " > r.out 2>&1";
    return std::system(command.c_str());
}

TEST(AverageNetworkPlot, RCodeDrawsTheThresholdEstimateAndTheNetwork) {
    REQUIRE_PEER(haveRWithIgraph(), "Rscript with the R package igraph");
    ScratchDir dir;
    BootstrapStudy::write(dir, 200);
    std::filesystem::create_directory(dir.path() / "out");
    std::vector<std::string> options = {"-seed", "8"};
    for (const std::string& o : BootstrapStudy::loadOptions()) options.push_back(o);
    for (const char* o : {"-average-networks", "-average-networks-bootstraps", "20", "-average-networks-file",
                          "out/ave.dat", "-average-networks-igraph-file-prefix", "out/ave"})
        options.push_back(o);
    RunResult run = runTarnwick(options, dir);
    ASSERT_EQ(run.status, 0) << run.err;

    ASSERT_EQ(runR(dir, "out/ave.R"), 0) << dir.read("r.out");
    for (const char* picture : {"out/ave-thresholdEst.png", "out/ave.png"}) {
        const std::string png = dir.read(picture);
        EXPECT_TRUE(isPng(png)) << picture << ": not a PNG file, " << png.size() << " bytes";
        EXPECT_GT(png.size(), 1000u) << picture;
    }

    // igraph's graph holds the rows above the threshold the run reported.
    const std::string out = run.out;
    const size_t at = out.find("Estimated edge threshold: ");
    ASSERT_NE(at, std::string::npos);
    const double threshold = std::stod(out.substr(at + 26));
    std::istringstream rows(dir.read("out/ave.dat"));
    std::string line;
    std::getline(rows, line);
    int above = 0;
    while (std::getline(rows, line)) {
        std::istringstream f(line);
        std::string from, t1, to, t2;
        double strength;
        f >> from >> t1 >> to >> t2 >> strength;
        above += strength > threshold;
    }
    ASSERT_EQ(runR(dir, "-e \"source('out/ave.R'); cat(ecount(graph), '\\n', file='count.txt')\""), 0)
        << dir.read("r.out");
    EXPECT_EQ(dir.read("count.txt"), std::to_string(above) + " \n");
}

}  // namespace
}  // namespace tarnwick::testing
