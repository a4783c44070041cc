// The posterior, priors and posteriors tasks through the binary: their
// reports, their options and the files they write.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Each test runs the program in a scratch directory and checks its exit status, its report and the
// files it leaves. run() writes both data files and puts the data options first, which fixes the
// task numbers the tests rely on: loading takes Task-1 and Task-2, so the first task a test adds
// is the third. fromTask() then cuts one task's section out of the report, ending at the
// separator. Any further input, such as net.txt, has to be in the directory before run() is
// called.
const std::string kSep = "--------------------------------------------------\n";

// Seven individuals: discrete A, B and continuous Y, X (see the in-process
// tests of the parameter files for the derivations).
const std::string kDiscrete = "ID A B\n1 a x\n2 a y\n3 b x\n4 b x\n5 a y\n6 b y\n7 a x\n";
// The nodes in the expected fitted.dat follow this column order, Y before X, while the structure
// strings read [X][Y].
const std::string kContinuous = "ID Y X\n1 2 1\n2 4 2\n3 1 0\n4 1 1\n5 5 3\n6 4 2\n7 9 4\n";

// Each file has a single ID column, hence the 1 after both -input-data-ids options.
std::vector<std::string> dataOptions() {
    return {"-input-data", "-input-data-file", "d.dat", "-input-data-discrete", "-input-data-ids", "1",
            "-input-data", "-input-data-file", "c.dat", "-input-data-cts",      "-input-data-ids", "1"};
}

// Returns the text from the task's heading up to, but not including, the next separator, or to the
// end if none follows. A task that prints a separator within its own output, as the one building
// the default network does, is cut there. A missing task gives a marker instead of an empty
// string, so the failed comparison names it.
std::string fromTask(const std::string& out, const std::string& taskName) {
    const std::string b = body(out);
    const size_t at = b.find("Task name: " + taskName + "\n");
    if (at == std::string::npos) return "<no task " + taskName + ">";
    const size_t end = b.find(kSep, at);
    return b.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A text shorter than the prefix compares unequal, so the result is false and nothing is thrown.
bool startsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

RunResult run(ScratchDir& dir, std::vector<std::string> options) {
    dir.write("d.dat", kDiscrete);
    dir.write("c.dat", kContinuous);
    std::vector<std::string> args = dataOptions();
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"-seed", "3"});
    return runTarnwick(args, dir);
}

TEST(PosteriorTasksRun, BnlearnDefaultNetworkReportsAndFiles) {
    ScratchDir dir;
    RunResult r = run(dir, {"-calc-posterior", "-calc-posterior-name", "post", "-output-priors", "-output-posteriors",
                            "-output-posteriors-file", "fitted.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The first network task also prints the default network's summary.
    EXPECT_TRUE(startsWith(fromTask(r.out, "post"), "Task name: post\nCalculating posterior\n")) << r.out;
    const std::string b = body(r.out);
    EXPECT_NE(b.find(kSep + "Network: defaultNetwork\nNetwork Structure: [A][B][X][Y]\n" + kSep), std::string::npos) << b;
    // A task with a name still uses up a number: "post" is the third task, so the priors task
    // after it is Task-4.
    EXPECT_EQ(fromTask(r.out, "Task-4"), "Task name: Task-4\nOutputting priors\nNetwork: defaultNetwork\n"
                                         "Network Structure: [A][B][X][Y]\nOutput priors to file: priors.dat\n");
    EXPECT_EQ(fromTask(r.out, "Task-5"), "Task name: Task-5\nOutputting posteriors\nNetwork: defaultNetwork\n"
                                         "Network Structure: [A][B][X][Y]\nOutput posteriors to file: fitted.dat\n");

    // No priors file was named, so the default name applies. With a bnlearn network the file is
    // still written, but holds only this notice.
    EXPECT_EQ(dir.read("priors.dat"), "Priors for nodes are not used in Tarnwick when using a bnlearn type network\n" +
                                          std::string(77, '=') + "\n\n");
    // No edges: A 4 and 3 of 7, B 4 and 3 of 7; Y mean 26/7, sum of squares
    // 144 - 26^2/7 over 6; X mean 13/7, sum of squares 35 - 13^2/7 over 6.
    EXPECT_EQ(dir.read("fitted.dat"),
              "Posteriors:\n===========\n\n"
              "DISCRETE NODE: A\n  a: 0.571429\n  b: 0.428571\n\n"
              "DISCRETE NODE: B\n  x: 0.571429\n  y: 0.428571\n\n"
              "CONTINUOUS NODE: Y\n  Intercept: 3.71429\n  Coefficients: \n  Mean: 3.71429\n  Variance: 7.90476\n\n"
              "CONTINUOUS NODE: X\n  Intercept: 1.85714\n  Coefficients: \n  Mean: 1.85714\n  Variance: 1.80952\n\n");
    // The name given by the option replaces the default one; no second file appears.
    EXPECT_FALSE(dir.exists("posteriors.dat"));
}

TEST(PosteriorTasksRun, NamedNetworkAndDefaultPosteriorsFile) {
    ScratchDir dir;
    dir.write("net.txt", "[A][B|A][X|A][Y|A:X]\n");
    RunResult r = run(dir, {"-input-network", "-input-network-name", "mixed", "-input-network-file2", "net.txt",
                            "-output-posteriors", "-output-posteriors-network-name", "mixed"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fromTask(r.out, "Task-4"), "Task name: Task-4\nOutputting posteriors\nNetwork: mixed\n"
                                         "Network Structure: [A][B|A][X|A][Y|A:X]\n"
                                         "Output posteriors to file: posteriors.dat\n");
    const std::string posteriors = dir.read("posteriors.dat");
    // Individuals 1, 2, 5 and 7 have A = a, with B x, y, y, x: 2/4 each. Individuals 3, 4 and 6
    // have A = b, with B x, x, y: 2/3 and 1/3.
    EXPECT_NE(posteriors.find("DISCRETE NODE: B\n DISCRETE PARENTS: A\n a:\n  x: 0.5\n  y: 0.5\n b:\n  x: 0.666667\n"
                              "  y: 0.333333\n\n"),
              std::string::npos)
        << posteriors;
}

TEST(PosteriorTasksRun, DealNetworkFiles) {
    ScratchDir dir;
    dir.write("net.txt", "[A][B|A][X|A][Y|A:X]\n");
    RunResult r = run(dir, {"-input-network", "-input-network-type", "deal", "-input-network-file2", "net.txt",
                            "-calc-posterior", "-output-priors", "-output-priors-file", "p.dat", "-output-posteriors",
                            "-calc-network-score"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The network was given no name, so it goes by that of its task, Task-3. The tasks after it
    // name no network either, and this one picks up that network.
    EXPECT_EQ(fromTask(r.out, "Task-4"),
              "Task name: Task-4\nCalculating posterior\nNetwork: Task-3\nNetwork Structure: [A][B|A][X|A][Y|A:X]\n");
    // The score of R's deal package on the same priors (see the in-process tests).
    EXPECT_NE(fromTask(r.out, "Task-7").find("Network score type: deal standard\nNetwork score = -30.3184\n"),
              std::string::npos)
        << r.out;
    const std::string priors = dir.read("p.dat");
    EXPECT_TRUE(startsWith(priors, "Prior Local Probability Distributions:\n======================================\n\n"));
    // For A = a the X values 1, 2, 3, 4 and Y values 2, 4, 5, 9 have means 2.5 and 5. The
    // least-squares slope is 11/5 = 2.2 and the intercept 5 - 2.2 * 2.5 = -0.5, which are the two
    // numbers of mu.
    EXPECT_NE(priors.find("CONTINUOUS NODE: Y\n DISCRETE PARENTS: A\n a:\n  mu: -0.5 2.2 \n  phi: 2.7\n  rho: 6\n"
                          "  tau:\n   5 12.5 \n   12.5 36.25 \n"),
              std::string::npos)
        << priors;
    const std::string posteriors = dir.read("posteriors.dat");
    // A is a four times and b three times in the data, so 9 and 8 are those counts plus 5 for each
    // level from the prior.
    EXPECT_TRUE(startsWith(posteriors, "Local Parameter Posteriors:\n===========================\n\n"
                                       "DISCRETE NODE: A\n  a: 9\n  b: 8\n\n"))
        << posteriors;
}

TEST(PosteriorTasksRun, UnwritablePriorsFileIsAnError) {
    ScratchDir dir;
    RunResult r = run(dir, {"-output-priors", "-output-priors-file", "missing-dir/p.dat"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing-dir/p.dat"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tarnwick::testing
