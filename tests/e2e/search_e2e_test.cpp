// The search-models task through the binary: report, search path file,
// restart labels and repeatability.

#include <gtest/gtest.h>

#include <regex>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Each test writes the same small data set to a scratch directory, runs a greedy search on it and
// checks the report against the search path file. The path file is read through lines(), and the
// tests rely on its layout: a header, one line of score and model per state, and label lines that
// begin with "0 " in place of a score. Fixed seeds make the restart run repeatable, so its outputs
// can be compared in full.
const std::string kSep = "--------------------------------------------------\n";

// Twelve individuals; y follows x, z is unrelated.
const std::string kData =
    "ID1 ID2 x y z\n"
    "a 1 1.0 2.1 5\nb 2 2.0 3.9 3\nc 3 3.0 6.2 4\nd 4 4.0 8.1 9\n"
    "e 5 5.0 9.8 1\nf 6 6.0 12.2 7\ng 7 7.0 13.9 2\nh 8 8.0 16.1 8\n"
    "i 9 9.0 18.0 6\nj 10 10.0 20.2 3\nk 11 11.0 21.9 5\nl 12 12.0 24.1 4\n";

// The newline that ends the text does not produce an empty last element: "a\nb\n" gives a and b.
// Blank lines in between are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

TEST(SearchTask, ReportAndSearchPathFile) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    RunResult r = runTarnwick({"-seed", "7", "-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                               "-search-models", "-search-models-file", "path.txt"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = body(r.out);
    // The task's heading, the summary of the default network it builds, then its report.
    EXPECT_NE(out.find("Task name: Task-2\nSearching network models\n" + kSep + "Loading defaultNetwork network\n"),
              std::string::npos);
    // Searches from the end, because the summary of the default network comes earlier in the same
    // output and may name the network too.
    const std::string report = out.substr(out.rfind("Network: defaultNetwork\n"));
    // The structure and the score are matched by pattern, since they depend on what the search
    // finds. regex_match has to cover the whole text, so nothing may follow the closing separator.
    const std::regex expected(
        "Network: defaultNetwork\nSearch: Greedy\n"
        "Random restarts: 0\nRandom jitter restarts: 0\nNetwork Structure: (\\[[^\n]*\\])+\n"
        "Network score type: BIC\nNetwork score = -[0-9.]+\nNetwork search output to file: path.txt\n" + kSep);
    EXPECT_TRUE(std::regex_match(report, expected)) << report;

    // Header, one line per state of the search, then the final two lines repeating the last state.
    std::vector<std::string> path = lines(dir.read("path.txt"));
    // Header, starting state, final label and repeated state make four lines, so a fifth means
    // that the search made at least one move. It also keeps the index size() - 3 used below in
    // range.
    ASSERT_GE(path.size(), 5u);
    EXPECT_EQ(path[0], "logLike Model");
    // The score before the first space is cut off; what remains shows that the search starts from
    // the network without edges.
    EXPECT_EQ(path[1].substr(path[1].find(' ')), " [x][y][z]");
    EXPECT_EQ(path[path.size() - 2], "0 final_loglike");
    EXPECT_EQ(path.back(), path[path.size() - 3]);
    // The score is compared as text, so the report and the path file must print it with the same
    // digits.
    const std::string score = path.back().substr(0, path.back().find(' '));
    EXPECT_NE(report.find("Network score = " + score + "\n"), std::string::npos);
}

TEST(SearchTask, RestartLabelsAndRepeatability) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    const std::vector<std::string> args = {"-seed", "11", "-input-data", "-input-data-file", "d.dat",
                                           "-input-data-cts", "-search-models", "-search-models-file", "path.txt",
                                           "-search-models-random-restarts", "2", "-search-models-jitter-restarts", "1"};
    RunResult first = runTarnwick(args, dir);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string firstPath = dir.read("path.txt");
    std::vector<std::string> labels;
    for (const std::string& line : lines(firstPath))
        if (line.rfind("0 ", 0) == 0) labels.push_back(line);
    // The jitter restart numbered 0_1 belongs to the initial search, and each random restart is
    // followed by a jitter restart of its own. With 2 random and 1 jitter restarts that is 2 + 3 *
    // 1 = 5 labels, and then the final one.
    EXPECT_EQ(labels, (std::vector<std::string>{"0 jitter_restart_0_1", "0 random_restart_1", "0 jitter_restart_1_1",
                                                "0 random_restart_2", "0 jitter_restart_2_1", "0 final_loglike"}));
    const std::string out = body(first.out);
    // The edge limits are the ratios times the three nodes: 0.2 * 3 = 0.6 and 0.3 * 3 = 0.9 are
    // both reported as 1, 3 * 3 as 9 and 1 * 3 as 3.
    for (const char* line : {"Random restarts: 2\n", " Random restart minimum edge/node ratio:0.2\n",
                             " Random restart maximum edge/node ratio:3\n", " Random restart minimum number of edges:1\n",
                             " Random restart maximum number of edges:9\n", "Random jitter restarts: 1\n",
                             " Random jitter restart minimum edge/node ratio:0.3\n",
                             " Random jitter restart maximum edge/node ratio:1\n",
                             " Random jitter restart minimum number of edges:1\n",
                             " Random jitter restart maximum number of edges:3\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line;

    // This run writes to the same path.txt, which is why the first run's content was read into
    // firstPath beforehand.
    RunResult second = runTarnwick(args, dir);
    EXPECT_EQ(dir.read("path.txt"), firstPath);
    EXPECT_EQ(body(second.out), out);
    EXPECT_EQ(body(dir.read("tarnwick.log")), out);
}

TEST(SearchTask, UnwritableSearchPathFileStopsTheRun) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-search-models",
                               "-search-models-file", "no/such/dir/path.txt"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nCannot create output file: no/such/dir/path.txt!\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
