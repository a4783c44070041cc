// The network score task through the binary: the report, the score file,
// the all-scores file and the files that cannot be written.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

const std::string kSep = "--------------------------------------------------\n";

// Two continuous variables over four individuals (see the in-process
// enumeration test for the regressions). BIC over n = 4 individuals:
//   [a][b]:   2 (-1.5 - 2 ln(2 pi 5/3)) - 2 (0.5 ln 4 * 2)          = -15.16740
//   [a][b|a]: (-1.5 - 2 ln(2 pi 5/3) - ln 4)
//             + (-1 - 2 ln(2 pi 0.9) - 0.5 ln 4 * 3)                  = -14.12817
// and [b][a|b] the same as [a][b|a].
const std::string kTwoContinuous = "ID1 ID2 a b\n1 1 1 1\n2 2 2 3\n3 3 3 2\n4 4 4 4\n";

// What the run prints from the score task's heading to its end.
std::string fromTask(const std::string& out, const std::string& taskName) {
    std::string b = body(out);
    size_t at = b.find("Task name: " + taskName + "\n");
    return at == std::string::npos ? "<no task " + taskName + ">" : b.substr(at);
}

const std::string kDefaultNetworkSummary =
    kSep + "Loading defaultNetwork network\nNetwork type: bnlearn\nNetwork score type: BIC\n"
           "Total number of nodes: 2 (Discrete: 0 | Factor: 0 | Continuous: 2)\nTotal number of edges: 0\n"
           "Network Structure: [a][b]\nTotal data at each node: 4\nMissing data at each node: 0\n" + kSep;

TEST(NetworkScoreRun, ScoresTheDefaultNetworkAndWritesTheScoreFile) {
    ScratchDir dir;
    dir.write("d.dat", kTwoContinuous);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-calc-network-score",
                               "-calc-network-score-file", "score.txt", "-seed", "3"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(fromTask(r.out, "Task-2"),
              "Task name: Task-2\nCalculating network score\n" + kDefaultNetworkSummary +
                  "Network: defaultNetwork\nNetwork structure: [a][b]\nNetwork score type: BIC\n"
                  "Filename: score.txt\nNetwork score = -15.1674\n" + kSep);
    EXPECT_EQ(dir.read("score.txt"), "-15.1674\n");
}

TEST(NetworkScoreRun, AllScoresFileAndTheNetworkItLeaves) {
    ScratchDir dir;
    dir.write("d.dat", kTwoContinuous);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-calc-network-score",
                               "-calc-network-score-all-scores", "all.txt", "-calc-network-score",
                               "-calc-network-score-network-name", "defaultNetwork", "-seed", "3"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string all = dir.read("all.txt");
    EXPECT_EQ(all, "1 -15.1674 [a][b]\n2 -14.1282 [a][b|a]\n3 -14.1282 [b][a|b]\n");
    std::istringstream lines(all);
    std::string line;
    const std::regex format(R"([0-9]+ [^ ]+ \[.*\])");
    while (std::getline(lines, line)) EXPECT_TRUE(std::regex_match(line, format)) << line;

    // The two one-edge networks tie up to rounding, so either may be the best.
    std::string report = fromTask(r.out, "Task-2");
    const std::string head = "Task name: Task-2\nCalculating network score\n" + kDefaultNetworkSummary +
                             "Network: defaultNetwork\nAll network scores filename: all.txt\n"
                             "Number of networks evaluated: 3\nNetwork score type: BIC\nBest network structure: ";
    EXPECT_EQ(report.substr(0, head.size()), head);
    const std::string tail = "\nBest network score = -14.1282\n" + kSep;
    EXPECT_TRUE(report.find(head + "[a][b|a]" + tail) == 0 || report.find(head + "[b][a|b]" + tail) == 0) << report;

    // The next task sees the last network visited.
    EXPECT_EQ(fromTask(r.out, "Task-3"),
              "Task name: Task-3\nCalculating network score\nNetwork: defaultNetwork\n"
              "Network structure: [b][a|b]\nNetwork score type: BIC\nNetwork score = -14.1282\n" + kSep);
}

// A discrete a (input 1) and a continuous y (input 2): only a -> y. BIC, n = 4:
//   a: counts 2, 2: 4 ln(1/2) - 0.5 ln 4 * 1                          = -5 ln 2
//   y alone: mean 5, sum of squares 50, variance 50/3:
//            -1.5 - 2 ln(2 pi 50/3) - 0.5 ln 4 * 2
//   y | a:   (1, 2) and (8, 9), each variance 0.5, squares terms 0.5 each:
//            -1 - 2 ln(2 pi 0.5) - 0.5 ln 4 * (2 * 2)
//   [a][y] = -15.65461, [a][y|a] = -9.52778.
TEST(NetworkScoreRun, MixedDataGivesTwoNetworksAndTheBest) {
    ScratchDir dir;
    dir.write("d.dat", "ID1 ID2 a\n1 1 u\n2 2 u\n3 3 v\n4 4 v\n");
    dir.write("c.dat", "ID1 ID2 y\n1 1 1\n2 2 2\n3 3 8\n4 4 9\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-discrete", "-input-data",
                               "-input-data-file", "c.dat", "-input-data-cts", "-calc-network-score",
                               "-calc-network-score-all-scores", "all.txt"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("all.txt"), "1 -15.6546 [a][y]\n2 -9.52778 [a][y|a]\n");
    std::string report = fromTask(r.out, "Task-3");
    const std::string results = "Network: defaultNetwork\nAll network scores filename: all.txt\n"
                                "Number of networks evaluated: 2\nNetwork score type: BIC\n"
                                "Best network structure: [a][y|a]\nBest network score = -9.52778\n" + kSep;
    ASSERT_GE(report.size(), results.size());
    EXPECT_EQ(report.substr(report.size() - results.size()), results);
}

TEST(NetworkScoreRun, TwoEnumerationsWriteTheSameLines) {
    ScratchDir dir;
    dir.write("d.dat", "ID1 ID2 a b c\n1 1 1 2 1\n2 2 2 1 3\n3 3 3 4 2\n4 4 4 3 5\n5 5 5 6 4\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-calc-network-score",
                               "-calc-network-score-all-scores", "first.txt", "-calc-network-score",
                               "-calc-network-score-all-scores", "second.txt"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string first = dir.read("first.txt");
    EXPECT_EQ(first, dir.read("second.txt"));
    // 27 combinations of three pairs, less the two directed three-cycles.
    std::istringstream lines(first);
    std::string line;
    unsigned n = 0;
    while (std::getline(lines, line)) EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(++n));
    EXPECT_EQ(n, 25u);
    EXPECT_NE(r.out.find("Number of networks evaluated: 25\n"), std::string::npos);
}

// A network with a loop has no score: the run stops naming the loop.
TEST(NetworkScoreRun, NetworkWithALoopStopsTheRunAndWritesNoScoreFile) {
    ScratchDir dir;
    dir.write("d.dat", kTwoContinuous);
    dir.write("loop.txt", "a\nb\na b\nb a\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-input-network",
                               "-input-network-file", "loop.txt", "-input-network-name", "looped", "-calc-network-score",
                               "-calc-network-score-file", "score.txt"},
                              dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nThe network contains a loop: a -> b -> a!\nA network with a loop cannot be scored, fitted or "
                     "searched; remove an edge of the loop from the network file or the whitelist.\n\n");
    EXPECT_FALSE(dir.exists("score.txt"));
}

TEST(NetworkScoreRun, ScoreFixIsReported) {
    ScratchDir dir;
    dir.write("d.dat", kTwoContinuous);
    dir.write("net.txt", "a\nb\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-input-network",
                               "-input-network-file", "net.txt", "-input-network-score", "loglike",
                               "-input-network-score-fix", "average", "-calc-network-score"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // loglike of [a][b]: 2 (-1.5 - 2 ln(2 pi 5/3)) = -12.39481.
    EXPECT_EQ(fromTask(r.out, "Task-3"),
              "Task name: Task-3\nCalculating network score\nNetwork: Task-2\nNetwork structure: [a][b]\n"
              "Network score type: log likelihood\nNetwork score fix: average\nNetwork score = -12.3948\n" + kSep);
}

// A file that cannot be created stops the run with a message naming it.
TEST(NetworkScoreRun, OutputFileThatCannotBeCreatedIsFatal) {
    for (const char* option : {"-calc-network-score-file", "-calc-network-score-all-scores"}) {
        ScratchDir dir;
        dir.write("d.dat", kTwoContinuous);
        RunResult r = runTarnwick(
            {"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-calc-network-score", option, "no/such/dir/out.txt"},
            dir);
        EXPECT_EQ(r.status, 1) << option;
        EXPECT_EQ(r.err, "\nCannot create output file: no/such/dir/out.txt!\n\n") << option;
        EXPECT_NE(dir.read("tarnwick.log").find("Cannot create output file: no/such/dir/out.txt!"), std::string::npos);
    }
}

// A continuous trait with 25 SNP parents has 3^25 configurations, more than
// its fit can number: the network's score is -inf, and the run goes on.
TEST(NetworkScoreRun, TraitWithTooManySnpParentsScoresMinusInfinity) {
    ScratchDir dir;
    std::string genotypes = "ID1 ID2", traits = "ID1 ID2 y\n", parents;
    for (int s = 1; s <= 25; ++s) {
        const std::string name = std::string(1, 's').append(std::to_string(s));
        genotypes.append(" ").append(name);
        parents.append(parents.empty() ? "" : ":").append(name);
    }
    genotypes += "\n";
    for (int i = 1; i <= 6; ++i) {
        genotypes.append(std::to_string(i)).append(" ").append(std::to_string(i));
        for (int s = 1; s <= 25; ++s) genotypes.append(" ").append(std::to_string((i + s) % 3));
        genotypes += "\n";
        traits.append(std::to_string(i)).append(" ").append(std::to_string(i)).append(" ").append(std::to_string(i * 1.5)) += "\n";
    }
    std::string network;
    for (int s = 1; s <= 25; ++s) network.append("[s").append(std::to_string(s)).append("]");
    network.append("[y|").append(parents).append("]\n");
    dir.write("g.dat", genotypes);
    dir.write("t.dat", traits);
    dir.write("net.txt", network);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "g.dat", "-input-data-discrete-snp2", "-input-data",
                               "-input-data-file", "t.dat", "-input-data-cts", "-input-network", "-input-network-file2",
                               "net.txt", "-calc-network-score"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(body(r.out).find("Network score type: BIC\nNetwork score = -inf\n" + kSep), std::string::npos) << r.out;
}

TEST(NetworkScoreRun, UnknownNetworkNameIsFatal) {
    ScratchDir dir;
    dir.write("d.dat", kTwoContinuous);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-calc-network-score",
                               "-calc-network-score-network-name", "nowhere"},
                              dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nAttempt to access network \"nowhere\", which does not exist!\n\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
