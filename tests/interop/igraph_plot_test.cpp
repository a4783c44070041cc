// R with the igraph package as the peer of the igraph files and the R
// plotting script: a network learnt by the binary is written with
// -output-network-igraph-file-prefix, the script runs under Rscript in the
// run's directory, and it must exit 0 and leave a PNG file; igraph must see
// the nodes and edges we wrote. Without Rscript and igraph the tests skip,
// or fail under CI (support/interop_peers.hpp).

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "frame/text.hpp"
#include "support/interop_peers.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// A shell word for the text.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

// Runs Rscript with the arguments in the directory; its output goes to r.out.
int runR(const ScratchDir& dir, const std::string& arguments) {
    const std::string command = "cd " + quoted(dir.path().string()) + " && Rscript " + arguments + " > r.out 2>&1";
    return std::system(command.c_str());
}

// A data set with structure: 80 individuals, a discrete s, a factor grp with
// three levels, x following s, y following x and grp, and z on its own
// (values from a fixed linear congruential sequence).
void writeData(const ScratchDir& dir) {
    std::ostringstream discrete, factor, cts;
    discrete << "FID IID s\n";
    factor << "FID IID grp\n";
    cts << "FID IID x y z\n";
    unsigned state = 12345;
    auto noise = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 16) & 1023) / 1023.0 - 0.5;
    };
    for (int i = 1; i <= 80; ++i) {
        const int s = (i * 7) % 3 == 0 ? 1 : 0;
        const int g = (i * 5) % 3;
        const double x = 2.0 * s + noise();
        const double y = 1.5 * x + g + 0.3 * noise();
        const double z = noise();
        for (std::ostringstream* file : {&discrete, &factor, &cts}) *file << "p" << i << " q" << i;
        discrete << (s ? " yes\n" : " no\n");
        factor << " L" << g << "\n";
        cts << " " << x << " " << y << " " << z << "\n";
    }
    dir.write("discrete.dat", discrete.str());
    dir.write("factor.dat", factor.str());
    dir.write("cts.dat", cts.str());
}

// Lines of a text file, not counting the header.
int recordLines(const std::string& text) {
    int lines = 0;
    for (char c : text) lines += c == '\n';
    return lines - 1;
}

bool isPng(const std::string& bytes) { return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

TEST(IgraphPlot, LearntNetworkPlotsToPng) {
    REQUIRE_PEER(haveRWithIgraph(), "Rscript with the R package igraph");
    ScratchDir dir;
    writeData(dir);
    // The prefix names a subdirectory, which the program does not create.
    std::filesystem::create_directory(dir.path() / "out");
    RunResult run = runTarnwick({"-seed", "5", "-input-data", "-input-data-file", "discrete.dat", "-input-data-discrete",
                                 "-input-data", "-input-data-file", "factor.dat", "-input-data-factor", "-input-data",
                                 "-input-data-file", "cts.dat", "-input-data-cts", "-search-models",
                                 "-search-models-random-restarts", "3", "-output-network",
                                 "-output-network-igraph-file-prefix", "out/net"},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string nodes = dir.read("out/net-nodes.dat");
    const std::string edges = dir.read("out/net-edges.dat");
    EXPECT_NE(nodes.find("\n2 grp f 2\n"), std::string::npos) << nodes;   // the factor, once
    ASSERT_GE(recordLines(edges), 2) << edges;

    // The script names its files from where the binary ran, so R runs there too.
    ASSERT_EQ(runR(dir, "out/net-plot.R"), 0) << dir.read("r.out");
    const std::string png = dir.read("out/net.png");
    EXPECT_TRUE(isPng(png)) << "not a PNG file, " << png.size() << " bytes";
    EXPECT_GT(png.size(), 1000u);

    // igraph holds every node and edge we wrote, with finite widths.
    ASSERT_EQ(runR(dir, "-e " + quoted("source('out/net-plot.R'); stopifnot(all(is.finite(widths))); "
                                       "cat(vcount(graph), ecount(graph), '\\n', file='counts.txt')")),
              0)
        << dir.read("r.out");
    EXPECT_EQ(dir.read("counts.txt"), std::to_string(recordLines(nodes)) + " " + std::to_string(recordLines(edges)) + " \n");
}

TEST(IgraphPlot, SingleEdgeAndAwkwardFileNames) {
    REQUIRE_PEER(haveRWithIgraph(), "Rscript with the R package igraph");
    ScratchDir dir;
    writeData(dir);
    dir.write("net-in.dat", "s\nx\ns x\n");
    // A prefix with a space, a double quote and a backslash: R must still
    // find every file the script names.
    const std::string prefix = "my \"odd\\net";
    dir.write("include.txt", "x\n");
    RunResult run = runTarnwick({"-input-data", "-input-data-file", "discrete.dat", "-input-data-discrete",
                                 "-input-data", "-input-data-file", "cts.dat", "-input-data-cts",
                                 "-input-data-include-file", "include.txt", "-input-network", "-input-network-file",
                                 "net-in.dat", "-output-network", "-output-network-igraph-file-prefix", prefix},
                                dir);
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    ASSERT_EQ(recordLines(dir.read(prefix + "-edges.dat")), 1);
    // One edge: nothing to scale its width against, and it is still drawn.
    ASSERT_EQ(runR(dir, "-e " + quoted("source('my \"odd\\\\net-plot.R'); "
                                       "stopifnot(all(is.finite(widths)), ecount(graph) == 1)")),
              0)
        << dir.read("r.out");
    EXPECT_TRUE(isPng(dir.read(prefix + ".png")));
}

}  // namespace
}  // namespace tarnwick::testing
