// The recall-and-precision task through the binary: the report with its
// percentages, the results file, the networks it compares by default, and
// the runs that must fail.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

const std::string kSep = "--------------------------------------------------\n";

// Four continuous variables; the values only have to load.
const std::string kData = "ID1 ID2 a b c d\n1 1 1 2 3 4\n2 2 2 1 4 3\n3 3 3 4 1 2\n4 4 4 3 2 1\n5 5 5 5 5 6\n";

const std::string kExplanation =
    "\nRecall: the percentage of edges found from the original true network\n"
    "Precision: the percentage of edges in the network that are also in the original true network\n\n";

// Loads the data and two networks from structure strings, "truth" and then
// "learnt", and runs a recall-and-precision task named "rp" with the options.
RunResult compare(const ScratchDir& dir, const std::string& truth, const std::string& learnt,
                  const std::vector<std::string>& options) {
    dir.write("d.dat", kData);
    dir.write("truth.txt", truth + "\n");
    dir.write("learnt.txt", learnt + "\n");
    std::vector<std::string> args = {"-seed", "5", "-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                                     "-input-network", "-input-network-name", "truth", "-input-network-file2",
                                     "truth.txt", "-input-network", "-input-network-name", "learnt",
                                     "-input-network-file2", "learnt.txt", "-calculate-recall-precision",
                                     "-calculate-recall-precision-name", "rp"};
    args.insert(args.end(), options.begin(), options.end());
    return runTarnwick(args, dir);
}

// What the task "rp" printed, from its heading to its closing separator.
std::string report(const std::string& out) {
    std::string b = body(out);
    size_t at = b.find("Task name: rp\n");
    return at == std::string::npos ? "<no task rp in:\n" + b + ">" : b.substr(at);
}

struct RecallCase {
    const char* name;
    std::string truth, learnt;
    std::string recall, precision;   // as the report prints them
    std::string file;                // the results file
};

void PrintTo(const RecallCase& c, std::ostream* os) { *os << c.name; }

class RecallPrecisionReport : public ::testing::TestWithParam<RecallCase> {};

TEST_P(RecallPrecisionReport, ReportsAndWritesThePercentages) {
    const RecallCase& c = GetParam();
    ScratchDir dir;
    RunResult r = compare(dir, c.truth, c.learnt,
                          {"-calculate-recall-precision-network-name", "learnt",
                           "-calculate-recall-precision-true-network-name", "truth", "-calculate-recall-precision-file",
                           "rp.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(report(r.out), "Task name: rp\nCalculating the recall and precision\nNetwork: learnt\n"
                             "Network Structure: " + c.learnt + "\nTrue Network: truth\nTrue Network Structure: " +
                                 c.truth + "\n" + kExplanation + "Recall: " + c.recall + "\nPrecision: " +
                                 c.precision + "\n\nRecall and precision written to file: rp.txt\n" + kSep);
    EXPECT_EQ(dir.read("rp.txt"), c.file);
    EXPECT_EQ(dir.read("tarnwick.log"), r.out);
}

// Expected shares, edge by edge. The PDAG of a -> b -> c leaves both edges
// undirected; that of a -> c <- b makes both part of a v-structure; that of
// [a][b][c|a:b][d|c] has the v-structure at c and c - d undirected.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecallPrecisionReport,
    ::testing::Values(
        RecallCase{"ItselfGivesAllEdges", "[a][b|a][c|b][d|c]", "[a][b|a][c|b][d|c]", "100   ", "100   ",
                   "100 100\n"},
        // b -> a stands for a -> b, which the true PDAG leaves undirected: 2 of 2 both ways.
        RecallCase{"ReversedUndirectedEdgeCounts", "[a][d][b|a][c|b]", "[b][d][a|b][c|b]", "100   ", "100   ",
                   "100 100\n"},
        // c -> a reverses an edge of the v-structure: 1 of 2 both ways.
        RecallCase{"ReversedVStructureEdgeDoesNot", "[a][b][d][c|a:b]", "[b][d][c|b][a|c]", "50    ", "50    ",
                   "50 50\n"},
        // Of a -> c, b -> c, c -> d the learnt a -> c, d -> c hold a -> c and
        // (undirected) c - d: recall 2/3; both learnt edges are true: precision 1.
        RecallCase{"TwoOfThree", "[a][b][c|a:b][d|c]", "[a][b][d][c|a:d]", "66.67 ", "100   ",
                   "66.6667 100\n"},
        // A true network without edges is wholly recovered; a learnt edge there is false.
        RecallCase{"TrueNetworkWithoutEdges", "[a][b][c][d]", "[a][c][d][b|a]", "100   ", "0     ", "100 0\n"},
        // A learnt network without edges holds nothing false and nothing true.
        RecallCase{"LearntNetworkWithoutEdges", "[a][c][d][b|a]", "[a][b][c][d]", "0     ", "100   ", "0 100\n"},
        // One of the three true edges held, one of the two learnt edges true.
        RecallCase{"OneOfThreeAndOneOfTwo", "[a][b|a][c|b][d|c]", "[a][c][b|a][d|b]", "33.33 ", "50    ",
                   "33.3333 50\n"}));

TEST(RecallPrecisionRun, TakesThePreviousNetworkAndWritesNoFileUnlessAsked) {
    ScratchDir dir;
    RunResult r = compare(dir, "[a][b|a][c|b][d|c]", "[a][c][b|a][d|b]",
                          {"-calculate-recall-precision-true-network-name", "truth"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(report(r.out), "Task name: rp\nCalculating the recall and precision\nNetwork: learnt\n"
                             "Network Structure: [a][c][b|a][d|b]\nTrue Network: truth\n"
                             "True Network Structure: [a][b|a][c|b][d|c]\n" + kExplanation +
                                 "Recall: 33.33 \nPrecision: 50    \n" + kSep);
    EXPECT_FALSE(dir.exists("rp.txt"));
}

TEST(RecallPrecisionRun, FailsWithoutATrueNetwork) {
    ScratchDir dir;
    RunResult r = compare(dir, "[a][b|a][c|b][d|c]", "[a][b][c][d]", {"-calculate-recall-precision-file", "rp.txt"});
    EXPECT_EQ(r.status, 1);
    const std::string message =
        "\nYou must set the true network structure to calculate the recall and precision!\n\n";
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(report(r.out), "Task name: rp\nCalculating the recall and precision\n");
    EXPECT_EQ(dir.read("tarnwick.log"), r.out + message);
    EXPECT_FALSE(dir.exists("rp.txt"));
}

// Before the default network would be built: no summary of it.
TEST(RecallPrecisionRun, FailsWithoutATrueNetworkBeforeBuildingOne) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                               "-calculate-recall-precision"},
                              dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nYou must set the true network structure to calculate the recall and precision!\n\n");
    EXPECT_EQ(r.out.find("defaultNetwork"), std::string::npos);
}

TEST(RecallPrecisionRun, FailsOnAnUnknownTrueNetwork) {
    ScratchDir dir;
    RunResult r = compare(dir, "[a][b][c][d]", "[a][b][c][d]", {"-calculate-recall-precision-true-network-name", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nAttempt to access network \"x\", which does not exist!\n\n\n");
    EXPECT_TRUE(dir.exists("tarnwick.log"));
}

TEST(RecallPrecisionRun, FailsWhenTheResultsFileCannotBeWritten) {
    ScratchDir dir;
    RunResult r = compare(dir, "[a][b][c][d]", "[a][b][c][d]",
                          {"-calculate-recall-precision-true-network-name", "truth",
                           "-calculate-recall-precision-file", "missing/rp.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nCannot create output file: missing/rp.txt!\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
