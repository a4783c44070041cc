// The recall-and-precision estimate through the binary: the report and its
// table, the files of every iteration, what the task leaves behind, and the
// runs it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Each test writes a small data file into its own scratch directory, runs the program there and
// compares exit status, error text, printed report and written files with exact expectations.
// estimate() reads d.dat, so a test must write that file before calling it; pairData() supplies
// the usual content. report() cuts the task's section out of the output, while head() builds the
// expected start of that section, to which the tests append the table and the closing separator.
// Tests that need another network name or input file call runTarnwick directly. No state passes
// between tests, so their order does not matter.
const std::string kSep = "--------------------------------------------------\n";

// Stands between the end of head() and the table. head() ends its last line, so the leading
// newline here makes an empty line, and the double newline at the end makes another before the
// column titles.
const std::string kExplanation =
    "\nRecall: the percentage of edges found from the original true network\n"
    "Precision: the percentage of edges in the network that are also in the original true network\n\n";

// 200 individuals of two continuous variables, y = 2x + a little noise, so
// every search finds the edge between them. x is missing for individuals
// 10, 20, ..., 200 and y for 5, 15, ..., 195: 40 incomplete, 160 complete.
std::string pairData() {
    std::ostringstream out;
    out << "ID1 ID2 x y\n";
    // The values come from remainders, not a random generator, so every call returns the same text
    // and a test can call again to get the bytes it wrote. For i = 1, x is 37 / 10 = 3.7, the
    // noise is (53 % 11 - 5) / 10 = 0.4 and y is 7.8. Over all rows x stays within 0 to 10 and the
    // noise within -0.5 to 0.5.
    for (int i = 1; i <= 200; ++i) {
        const double x = (i * 37 % 101) / 10.0;
        const double y = 2 * x + ((i * 53) % 11 - 5) / 10.0;
        out << i << " " << i << " ";
        if (i % 10 == 0) out << "NA"; else out << x;
        out << " ";
        // The remainders 0 and 5 exclude each other, so no individual lacks both values, and the
        // 40 incomplete individuals hold exactly 40 NA entries. The tests count on both numbers.
        if (i % 10 == 5) out << "NA"; else out << y;
        out << "\n";
    }
    return out.str();
}

// Loads d.dat (continuous) into a network "net" without edges and runs an
// estimate task named "est" with the options, then `after`.
RunResult estimate(const ScratchDir& dir, const std::vector<std::string>& options,
                   const std::vector<std::string>& after = {}) {
    // The fixed seed makes the simulated data repeatable; expectations that depend on the draws
    // hold for this seed. The task comes last in the list so that the options appended next follow
    // it directly, with any later task behind them.
    std::vector<std::string> args = {"-seed",           "11",
                                     "-input-data",     "-input-data-file",
                                     "d.dat",           "-input-data-cts",
                                     "-input-network",  "-input-network-name",
                                     "net",             "-input-network-empty",
                                     "-impute-estimate-recall-precision",
                                     "-impute-estimate-recall-precision-name", "est"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), after.begin(), after.end());
    return runTarnwick(args, dir);
}

// What the task "est" printed, from its heading to its closing separator.
std::string report(const std::string& out) {
    std::string b = body(out);
    size_t at = b.find("Task name: est\n");
    // Returns the whole output in a marker instead of failing here, so the caller's comparison
    // fails and its message shows what was printed.
    if (at == std::string::npos) return "<no task est in:\n" + b + ">";
    size_t end = b.find(kSep, at);
    // The length runs from the heading to the end of the separator, which is therefore part of the
    // result. Without a closing separator the rest of the output is returned, and the comparison
    // with a text ending in kSep shows the difference.
    return b.substr(at, end == std::string::npos ? std::string::npos : end + kSep.size() - at);
}

// Fits only runs that leave both restart counts at 0 and the network named "net", as these are
// written into the text. The files argument holds complete lines, each with its own newline, in
// the order the report prints them.
std::string head(unsigned iterations, unsigned withData, unsigned withMissing, const std::string& files = "") {
    return "Task name: est\nEstimating the recall and precision when imputing network data\nNetwork: net\n"
           "Number of iterations: " + std::to_string(iterations) +
           "\nRandom restarts: 0\nRandom jitter restarts: 0\n"
           "Minimum percentage of non-missing edges (or singleton nodes) required to impute individual: 0\n"
           "Individuals with data: " + std::to_string(withData) +
           "\nIndividuals with missing data: " + std::to_string(withMissing) + "\n" + files;
}

// The search resumes one character after each match, so overlapping matches count too. The word
// must not be empty, since an empty one matches at every position.
unsigned countOf(const std::string& text, const std::string& word) {
    unsigned n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(ImputeEstimateRun, FewerThanTwoCompleteIndividualsEstimateNothing) {
    ScratchDir dir;
    // Only individual 2 has both values, which gives 1 with data and 2 with missing data, one
    // short of the two needed. The run still ends with status 0: too little data is reported in
    // the task's output, not as an error.
    dir.write("d.dat", "ID1 ID2 x y\n1 1 1 NA\n2 2 2 3\n3 3 NA 4\n");
    RunResult r = estimate(dir, {});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(report(r.out), head(1, 1, 2) +
                                 "\nNot enough data to fit an initial network to base estimations from!\n" + kSep);
}

// The two variables depend so strongly that every network learnt has their
// edge, one way or the other; the true network's PDAG leaves it undirected,
// so every row is 100 both ways.
TEST(ImputeEstimateRun, TableFilesPerIterationAndWhatIsLeft) {
    ScratchDir dir;
    dir.write("d.dat", pairData());
    RunResult r = estimate(dir,
                           {"-impute-estimate-recall-precision-iterations", "2",
                            "-impute-estimate-recall-precision-output-sim-network-file", "simnet",
                            "-impute-estimate-recall-precision-output-sim-data-file", "simdata"},
                           {"-calc-network-score", "-calc-network-score-name", "after"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The labels are padded to 35 characters and the recall to 11, which puts the second 100 under
    // the "Precision" title.
    const std::string row = "100        100   \n";
    EXPECT_EQ(report(r.out), head(2, 160, 40,
                                  "Simulation data output to file: simdata\nSimulation network output to file: simnet\n") +
                                 kExplanation + "                                   Recall     Precision\n" +
                                 "No imputation                      " + row + "Imputation                         " +
                                 row + "Imputation (complete training)     " + row +
                                 "Full data (upper limit)            " + row + "\n" + kSep);

    for (const char* file : {"simnet-1.dat", "simnet-2.dat"}) {
        // Either direction is accepted, because two variables joined by one edge fit the data
        // equally well both ways.
        const std::string s = dir.read(file);
        EXPECT_TRUE(s == "[x][y|x]\n" || s == "[y][x|y]\n") << file << ": " << s;
    }
    // With more than one iteration each file carries its number, and the plain name must not
    // appear beside them.
    EXPECT_FALSE(dir.exists("simnet.dat"));
    // The simulated data carry the real missing pattern: the same 40 values
    // missing, one row per real individual. (With this seed one simulated
    // value cannot be drawn; its individual is replaced, not added.)
    for (const char* file : {"simdata-1-cts.dat", "simdata-2-cts.dat"}) {
        const std::string s = dir.read(file);
        EXPECT_EQ(s.substr(0, s.find('\n')), "ID1 ID2 x y") << file;
        // One header line and 200 individuals make 201 line ends.
        EXPECT_EQ(countOf(s, "\n"), 201u) << file;
        EXPECT_EQ(countOf(s, "NA"), 40u) << file;
        // Checks where the gaps are, not just how many: individual 10 lacks x, and the row before
        // individual 6, that of individual 5, ends with a missing y. The second pattern also shows
        // that the rows keep their order.
        EXPECT_NE(s.find("\n10 10 NA "), std::string::npos) << file;
        EXPECT_NE(s.find(" NA\n6 6 "), std::string::npos) << file;
    }

    // The next task's previous network is the task's own network, now
    // holding the true network of the last iteration.
    const std::string after = body(r.out).substr(body(r.out).find("Task name: after\n"));
    EXPECT_NE(after.find("Network: net\n"), std::string::npos) << after;
    EXPECT_TRUE(after.find("Network structure: [x][y|x]\n") != std::string::npos ||
                after.find("Network structure: [y][x|y]\n") != std::string::npos)
        << after;
}

TEST(ImputeEstimateRun, SkippingImputationLeavesItsRowsOutAndOneIterationNamesFilesPlainly) {
    ScratchDir dir;
    dir.write("d.dat", pairData());
    // No iteration count is given, and the expected heading shows 1, so this also covers the
    // default.
    RunResult r = estimate(dir, {"-impute-estimate-recall-precision-skip-imputation",
                                 "-impute-estimate-recall-precision-output-sim-network-file", "simnet",
                                 "-impute-estimate-recall-precision-output-sim-data-file", "simdata"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string row = "100        100   \n";
    EXPECT_EQ(report(r.out), head(1, 160, 40,
                                  "Simulation data output to file: simdata\nSimulation network output to file: simnet\n") +
                                 kExplanation + "                                   Recall     Precision\n" +
                                 "No imputation                      " + row + "Full data (upper limit)            " +
                                 row + "\n" + kSep);
    EXPECT_TRUE(dir.exists("simnet.dat"));
    EXPECT_TRUE(dir.exists("simdata-cts.dat"));
    EXPECT_FALSE(dir.exists("simnet-1.dat"));
}

TEST(ImputeEstimateRun, RepeatsExactlyWhateverTheThreads) {
    ScratchDir dir;
    dir.write("d.dat", pairData());
    const std::vector<std::string> options = {"-impute-estimate-recall-precision-iterations", "2",
                                              "-impute-estimate-recall-precision-random-restarts", "1",
                                              "-impute-estimate-recall-precision-jitter-restarts", "2",
                                              "-impute-estimate-recall-precision-output-sim-data-file", "sim"};
    std::string first, firstData;
    // The second run changes the thread count and the third goes back to 1, so both a dependence
    // on threads and a difference between equal runs would show.
    for (const char* threads : {"1", "3", "1"}) {
        std::vector<std::string> withThreads = options;
        withThreads.insert(withThreads.end(), {"-threads", threads});
        RunResult r = estimate(dir, withThreads);
        ASSERT_EQ(r.status, 0) << r.err;
        // All three runs use the same directory and file names, so the data must be read before
        // the next run replaces them.
        const std::string data = dir.read("sim-1-cts.dat") + dir.read("sim-2-cts.dat");
        if (first.empty()) {
            // head() states zero restarts and cannot be used here, so the two counts are looked
            // for directly.
            EXPECT_NE(report(r.out).find("\nRandom restarts: 1\nRandom jitter restarts: 2\n"), std::string::npos)
                << report(r.out);
            first = body(r.out);
            firstData = data;
            continue;
        }
        EXPECT_EQ(body(r.out), first) << threads;
        EXPECT_EQ(data, firstData) << threads;
    }
}

TEST(ImputeEstimateRun, RefusesANetworkWithAReservedName) {
    // The spaces are part of the names, including the one at the end of "i ", and the message must
    // quote each name unchanged.
    for (const std::string name : {"s d dummy", "s d", "i "}) {
        ScratchDir dir;
        dir.write("d.dat", pairData());
        dir.write("p.par", "-input-data -input-data-file d.dat -input-data-cts\n");
        RunResult r = runTarnwick({"p.par", "-input-network", "-input-network-name", name, "-input-network-empty",
                                   "-impute-estimate-recall-precision"},
                                  dir);
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "\nThe network name \"" + name +
                             "\" is reserved for the recall and precision estimate; please give the network of "
                             "that name another name!\n\n")
            << name;
        // The log file must exist even though the run was refused.
        EXPECT_TRUE(dir.exists("tarnwick.log"));
    }
}

// The files the task writes are refused when they are the run's inputs,
// under the names it gives them, and only those.
TEST(ImputeEstimateRun, RefusesToWriteOverAnInput) {
    struct Case {
        std::vector<std::string> options;
        std::string input;     // the data file, named as an output would be
        std::string message;   // empty: the run goes ahead
    };
    const std::string destroy = ": writing it would destroy the input! Choose another name for the output.\n\n";
    // The names follow from the iteration count and the kind of file: with two iterations "d"
    // gives d-1.dat and d-2.dat, and the second case clashes only with the last of them, so a
    // check of the first name alone would miss it. Continuous data add "-cts" before the
    // extension.
    const std::vector<Case> cases = {
        {{"-impute-estimate-recall-precision-output-sim-network-file", "d"}, "d.dat",
         "\nThe output file d.dat of option -impute-estimate-recall-precision-output-sim-network-file is the input "
         "file d.dat of option -input-data-file" + destroy},
        {{"-impute-estimate-recall-precision-iterations", "2",
          "-impute-estimate-recall-precision-output-sim-network-file", "d"},
         "d-2.dat",
         "\nThe output file d-2.dat of option -impute-estimate-recall-precision-output-sim-network-file is the "
         "input file d-2.dat of option -input-data-file" + destroy},
        {{"-impute-estimate-recall-precision-output-sim-data-file", "d"}, "d-cts.dat",
         "\nThe output file d-cts.dat of option -impute-estimate-recall-precision-output-sim-data-file is the input "
         "file d-cts.dat of option -input-data-file" + destroy},
        // With one iteration the file is d.dat, not d-1.dat; and "d" itself is never written.
        {{"-impute-estimate-recall-precision-output-sim-network-file", "d"}, "d-1.dat", ""},
        {{"-impute-estimate-recall-precision-output-sim-network-file", "d"}, "d", ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write(c.input, pairData());
        // Built here because estimate() always reads d.dat, while these cases need the input under
        // other names. No network is given either, and the accepted cases show that the task runs
        // without one.
        std::vector<std::string> args = {"-input-data", "-input-data-file", c.input, "-input-data-cts",
                                         "-impute-estimate-recall-precision",
                                         "-impute-estimate-recall-precision-skip-imputation"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        RunResult r = runTarnwick(args, dir);
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << c.input << ": " << r.err;
            EXPECT_EQ(dir.read(c.input), pairData()) << c.input;
        } else {
            EXPECT_EQ(r.status, 1) << c.input;
            EXPECT_EQ(r.err, c.message) << c.input;
            // A refusal must come before anything is written: status and message alone would not
            // show that the input is still whole.
            EXPECT_EQ(dir.read(c.input), pairData()) << c.input;
        }
    }
}

TEST(ImputeEstimateRun, RefusesNoIterations) {
    ScratchDir dir;
    dir.write("d.dat", pairData());
    // Zero is the largest count below the allowed minimum of 1, so it tests the limit itself.
    RunResult r = estimate(dir, {"-impute-estimate-recall-precision-iterations", "0"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nThe number of iterations to estimate the recall and precision must be at least 1 (option "
                     "-impute-estimate-recall-precision-iterations)!\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
