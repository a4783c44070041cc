// The imputation task through the binary: the report, the values it fills
// in (seen by the node data output and the search after it), the individual
// range, the job split, the maximum of missing values, the training choice
// and repeatability.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "e2e/impute_study.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

const std::string kSep = "--------------------------------------------------\n";

// The report of the imputation task, from its first line to the separator.
std::string report(const std::string& out) {
    const size_t start = out.find("Imputing network data\n");
    EXPECT_NE(start, std::string::npos) << out;
    if (start == std::string::npos) return "";
    const size_t from = out.find("Network: ", start);
    return out.substr(from, out.find(kSep, from) - from);
}

std::vector<std::string> imputeArgs(std::vector<std::string> extra) {
    std::vector<std::string> args = {"-seed", "5", "-input-data", "-input-data-file", "d.dat", "-input-data-discrete",
                                     "-input-data", "-input-data-file", "c.dat", "-input-data-cts",
                                     "-impute-network-data"};
    args.insert(args.end(), extra.begin(), extra.end());
    for (const char* a : {"-output-network", "-output-network-file", "net.dat", "-output-network-node-data-file-prefix",
                          "out"})
        args.push_back(a);
    return args;
}

TEST(ImputeTask, WithoutMissingValuesNothingChanges) {
    ScratchDir dir;
    const Study study = Study::generate(30, 1);
    study.write(dir, {});
    RunResult r = runTarnwick(imputeArgs({}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(report(r.out),
              "Network: defaultNetwork\n"
              "Network Structure: [c1][c2][c3][d1][d2]\n"
              "Number of individuals with missing data: 0\n"
              "Number of individuals imputed: 0\n"
              "Percentage of data imputed (at each step): N/A\n"
              "Training data: missing data replaced with randomly sampled values\n"
              "Minimum percentage of non-missing edges (or singleton nodes) required to impute individual: 0\n"
              "Random restarts: 0\n"
              "Random jitter restarts: 0\n\n");
    EXPECT_EQ(dir.read("out-discrete.dat"), dir.read("d.dat"));
    EXPECT_EQ(dir.read("out-cts.dat"), dir.read("c.dat"));
    // The training copy and its variables are gone again.
    EXPECT_EQ(r.out.find("Task-3-"), std::string::npos);
}

TEST(ImputeTask, EveryValueWithADonorIsFilledInPassOne) {
    ScratchDir dir;
    const Study study = Study::generate(60, 2);
    const std::set<Cell> missing = {{3, "d1"}, {10, "c2"}, {11, "c1"}, {11, "d2"}, {40, "c3"}};
    study.write(dir, missing);
    RunResult r = runTarnwick(imputeArgs({}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rep = report(r.out);
    EXPECT_NE(rep.find("Number of individuals with missing data: 4\nNumber of individuals imputed: 4\n"
                       "Percentage of data imputed (at each step): 100\n"),
              std::string::npos)
        << rep;
    const Table disc = readTable(dir.read("out-discrete.dat")), cts = readTable(dir.read("out-cts.dat"));
    EXPECT_EQ(countNA(disc) + countNA(cts), 0u);
    // Observed values are untouched; imputed ones are values seen elsewhere.
    EXPECT_TRUE(study.agreesOutside(disc, cts, missing));
    EXPECT_TRUE(study.imputedValuesObserved(disc, cts, missing));
}

TEST(ImputeTask, ValuesFilledInPassOneServeAsDonorValuesInPassTwo) {
    // Whitelisted edges x -> y, x -> w, y -> z (every other edge blacklisted)
    // fix the fitted network, so x's neighbours are y and w, y's are x and z,
    // w's is x. Nobody is complete: individual 1 misses x, individuals 2-5
    // miss w and 6-9 miss y. In pass 1, 2-5 take w from 6-9 (who have w and
    // x) and 6-9 take y from 2-5 (who have y, x and z), but nobody has x, y
    // and w for individual 1. Once pass 1's values are accepted, pass 2 finds
    // a donor: 8 of 9 values in pass 1, 1 in pass 2.
    ScratchDir dir;
    dir.write("c.dat",
              "ID1 ID2 x y w z\n"
              "1 1 NA 0.4 1.9 -0.3\n"
              "2 2 0.5 1.1 NA 0.8\n"
              "3 3 -1.2 -0.7 NA -1.5\n"
              "4 4 2.1 1.8 NA 2.4\n"
              "5 5 0.9 0.2 NA 0.1\n"
              "6 6 -0.4 NA 0.6 -0.9\n"
              "7 7 1.6 NA -1.1 1.3\n"
              "8 8 -2.0 NA 0.3 -1.8\n"
              "9 9 0.1 NA 2.2 0.5\n");
    dir.write("white.txt", "x y\nx w\ny z\n");
    dir.write("black.txt", "x z\nz x\ny w\nw y\nw z\nz w\n");
    RunResult r = runTarnwick({"-seed", "5", "-input-data", "-input-data-file", "c.dat", "-input-data-cts",
                               "-input-network", "-input-network-empty", "-input-network-whitelist-file", "white.txt",
                               "-input-network-blacklist-file", "black.txt", "-impute-network-data", "-output-network",
                               "-output-network-file", "net.dat", "-output-network-node-data-file-prefix", "out"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(report(r.out).find("Number of individuals with missing data: 9\nNumber of individuals imputed: 9\n"
                                 "Percentage of data imputed (at each step): 88.8889...11.1111\n"),
              std::string::npos)
        << report(r.out);
    const Table cts = readTable(dir.read("out-cts.dat"));
    EXPECT_EQ(countNA(cts), 0u);
    const std::set<std::string> observedX = {"0.5", "-1.2", "2.1", "0.9", "-0.4", "1.6", "-2", "0.1"};
    EXPECT_TRUE(observedX.count(cts.cell(1, "x"))) << cts.cell(1, "x");
}

TEST(ImputeTask, TheStartOfTheRangeAloneImputesToTheLastIndividual) {
    ScratchDir dir;
    const Study study = Study::generate(60, 3);
    study.write(dir, {{5, "c1"}, {29, "c2"}, {30, "c3"}, {50, "d1"}, {60, "d2"}});
    RunResult r = runTarnwick(imputeArgs({"-impute-network-data-start-indiv", "30"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string rep = report(r.out);
    EXPECT_NE(rep.find("Imputing individuals 30 to 0\nNumber of individuals with missing data: 3\n"), std::string::npos)
        << rep;
    const Table disc = readTable(dir.read("out-discrete.dat")), cts = readTable(dir.read("out-cts.dat"));
    EXPECT_EQ(cts.cell(5, "c1"), "NA");
    EXPECT_EQ(cts.cell(29, "c2"), "NA");
    EXPECT_NE(cts.cell(30, "c3"), "NA");
    EXPECT_NE(disc.cell(50, "d1"), "NA");
    EXPECT_NE(disc.cell(60, "d2"), "NA");
}

TEST(ImputeTask, AJobImputesItsShareOfTheIndividuals) {
    ScratchDir dir;
    const Study study = Study::generate(60, 4);
    study.write(dir, {{5, "c1"}, {25, "c2"}, {45, "c3"}});
    // Job 2 of 3 over 60 individuals: 21 to 40.
    RunResult r = runTarnwick(imputeArgs({"-impute-network-data-job", "2", "3"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(report(r.out).find("Job 2 of 3\nImputing individuals 21 to 40\nNumber of individuals with missing data: 1\n"),
              std::string::npos);
    const Table cts = readTable(dir.read("out-cts.dat"));
    EXPECT_EQ(cts.cell(5, "c1"), "NA");
    EXPECT_NE(cts.cell(25, "c2"), "NA");
    EXPECT_EQ(cts.cell(45, "c3"), "NA");

    RunResult bad = runTarnwick(imputeArgs({"-impute-network-data-job", "3", "2"}), dir);
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("The job number, 3, may not be larger than the job total, 2"), std::string::npos) << bad.err;
}

TEST(ImputeTask, OneJobOfOneWritesWhatARunWithoutJobsWrites) {
    const Study study = Study::generate(60, 9);
    const std::set<Cell> missing = {{2, "c1"}, {9, "d2"}, {9, "c3"}, {31, "d1"}, {58, "c2"}};
    ScratchDir whole, job;
    study.write(whole, missing);
    study.write(job, missing);
    RunResult a = runTarnwick(imputeArgs({}), whole);
    RunResult b = runTarnwick(imputeArgs({"-impute-network-data-job", "1", "1", "-output-network-node-data-job", "1", "1"}),
                              job);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_NE(report(b.out).find("Job 1 of 1\nImputing individuals 1 to 60\n"), std::string::npos);
    for (const char* f : {"out-discrete.dat", "out-cts.dat", "net.dat"}) EXPECT_EQ(whole.read(f), job.read(f)) << f;
}

TEST(ImputeTask, RangesAndJobsOutsideTheIndividualsAreRefused) {
    ScratchDir dir;
    Study::generate(20, 10).write(dir, {{3, "c1"}});
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"-impute-network-data-start-indiv", "21"},
         "The first individual to impute, 21 (option -impute-network-data-start-indiv), is past the last individual, 20!"},
        {{"-impute-network-data-end-indiv", "25"},
         "The last individual to impute, 25 (option -impute-network-data-end-indiv), is past the last individual, 20!"},
        {{"-impute-network-data-start-indiv", "8", "-impute-network-data-end-indiv", "5"},
         "The first individual to impute, 8 (option -impute-network-data-start-indiv), is after the last, 5 "
         "(option -impute-network-data-end-indiv)!"},
        {{"-impute-network-data-job", "0", "2"}, "-impute-network-data-job"},
        {{"-impute-network-data-job", "1", "0"}, "-impute-network-data-job"},
    };
    for (const auto& c : cases) {
        RunResult r = runTarnwick(imputeArgs(c.options), dir);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(dir.exists("out-cts.dat")) << c.message;
    }
}

TEST(ImputeTask, TheMaximumOfMissingValuesLeavesAnIndividualAlone) {
    ScratchDir dir;
    const Study study = Study::generate(60, 5);
    study.write(dir, {{7, "c1"}, {7, "c2"}, {20, "d1"}, {33, "c3"}});
    RunResult r = runTarnwick(imputeArgs({"-impute-network-data-max-missing", "1"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(report(r.out).find("Number of individuals with missing data: 3\nNumber of individuals imputed: 2\n"
                                 "Percentage of data imputed (at each step): 100\n"),
              std::string::npos);
    // Every other value found a donor, so neither the later passes nor the
    // random fill ran: individual 7 keeps both missing values.
    const Table disc = readTable(dir.read("out-discrete.dat")), cts = readTable(dir.read("out-cts.dat"));
    EXPECT_EQ(cts.cell(7, "c1"), "NA");
    EXPECT_EQ(cts.cell(7, "c2"), "NA");
    EXPECT_EQ(countNA(disc) + countNA(cts), 2u);

    // When every individual is over the maximum, there is nothing to count.
    ScratchDir all;
    study.write(all, {{7, "c1"}, {7, "c2"}});
    RunResult none = runTarnwick(imputeArgs({"-impute-network-data-max-missing", "1"}), all);
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_NE(report(none.out).find("Number of individuals with missing data: 1\nNumber of individuals imputed: 0\n"
                                    "Percentage of data imputed (at each step): N/A\n"),
              std::string::npos)
        << report(none.out);
}

TEST(ImputeTask, TrainingSwitchesToRandomFillsBelowFortyIndividualsWithMissingData) {
    const Study study = Study::generate(120, 6);
    auto trainingLine = [&](size_t individuals, std::vector<std::string> extra) {
        ScratchDir dir;
        std::set<Cell> missing;
        for (size_t i = 1; i <= individuals; ++i) missing.insert({2 * i, i % 2 ? "c1" : "d2"});
        study.write(dir, missing);
        RunResult r = runTarnwick(imputeArgs(extra), dir);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string rep = report(r.out);
        const size_t at = rep.find("Training data: ");
        return rep.substr(at, rep.find('\n', at) - at);
    };
    const std::string random = "Training data: missing data replaced with randomly sampled values";
    const std::string complete = "Training data: individuals with complete data";
    EXPECT_EQ(trainingLine(39, {}), random);
    EXPECT_EQ(trainingLine(40, {}), complete);
    EXPECT_EQ(trainingLine(39, {"-impute-network-data-complete-training"}), complete);
    EXPECT_EQ(trainingLine(40, {"-impute-network-data-random-training"}), random);
}

TEST(ImputeTask, TheNonMissingEdgeThresholdLeavesPoorlyConnectedIndividualsAlone) {
    // At 100%, an individual is imputed only when no edge of its fitted
    // network touches its missing nodes: in this study every variable has a
    // neighbour, so nobody is. Their values are counted but not left
    // unimputed, so no later pass or random fill runs and they stay missing.
    ScratchDir dir;
    const Study study = Study::generate(80, 14);
    study.write(dir, {{3, "c1"}, {20, "d2"}, {44, "c3"}, {45, "d1"}});
    RunResult r = runTarnwick(imputeArgs({"-impute-network-data-min-non-missing-edges", "100"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(report(r.out).find("Number of individuals with missing data: 4\nNumber of individuals imputed: 0\n"
                                 "Percentage of data imputed (at each step): 100\n"),
              std::string::npos)
        << report(r.out);
    EXPECT_NE(report(r.out).find("required to impute individual: 100\n"), std::string::npos);
    EXPECT_EQ(countNA(readTable(dir.read("out-discrete.dat"))) + countNA(readTable(dir.read("out-cts.dat"))), 4u);
}

TEST(ImputeTask, TrainingOnFewCompleteIndividualsRunsQuietly) {
    // 45 of 60 individuals miss a value, so training takes the 15 complete
    // ones: the fits' samples fill a quarter of the copy's rows, the rest
    // being padding, which is no exclusion to warn about.
    const Study study = Study::generate(60, 13);
    ScratchDir dir;
    std::set<Cell> missing;
    for (size_t i = 1; i <= 45; ++i) missing.insert({i, Study::kCts[i % 3]});
    study.write(dir, missing);
    RunResult r = runTarnwick(imputeArgs({}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << r.out;
    EXPECT_NE(report(r.out).find("Training data: individuals with complete data\n"), std::string::npos);
    EXPECT_EQ(countNA(readTable(dir.read("out-cts.dat"))), 0u);
}

TEST(ImputeTask, WithoutTwoCompleteIndividualsTrainingIsRandom) {
    // Every individual (or all but one) misses a value: complete training
    // would fit networks to no data. The default takes random training with
    // a warning; asking for complete training stops the run.
    const Study study = Study::generate(60, 13);
    for (size_t incomplete : {59u, 60u}) {
        ScratchDir dir;
        std::set<Cell> missing;
        for (size_t i = 1; i <= incomplete; ++i) missing.insert({i, Study::kCts[i % 3]});
        study.write(dir, missing);
        RunResult r = runTarnwick(imputeArgs({}), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string complete = std::to_string(60 - incomplete);
        EXPECT_NE(r.out.find("Warning: only " + complete + " of 60 individuals have no missing value, too few to "
                             "train on; training uses every individual, missing values replaced with randomly "
                             "sampled values!\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(report(r.out).find("Training data: missing data replaced with randomly sampled values\n"),
                  std::string::npos);
        EXPECT_EQ(countNA(readTable(dir.read("out-cts.dat"))), 0u);

        ScratchDir refused;
        study.write(refused, missing);
        RunResult s = runTarnwick(imputeArgs({"-impute-network-data-complete-training"}), refused);
        EXPECT_EQ(s.status, 1);
        EXPECT_NE(s.err.find("Only " + complete + " of 60 individuals have no missing value, too few for "
                             "-impute-network-data-complete-training; use -impute-network-data-random-training "
                             "instead!"),
                  std::string::npos)
            << s.err;
    }
}

TEST(ImputeTask, LaterTasksSeeTheImputedDataAndRunsRepeat) {
    const Study study = Study::generate(80, 7);
    std::set<Cell> missing;
    for (size_t i = 3; i <= 80; i += 7) missing.insert({i, i % 3 == 0 ? "c2" : i % 3 == 1 ? "d1" : "c3"});
    auto run = [&](ScratchDir& dir) {
        study.write(dir, missing);
        RunResult r = runTarnwick(
            imputeArgs({"-impute-network-data-random-restarts", "1", "-impute-network-data-jitter-restarts", "1",
                        "-impute-network-data-min-non-missing-edges", "20", "-search-models"}),
            dir);
        EXPECT_EQ(r.status, 0) << r.err;
        return r;
    };
    ScratchDir a, b, c;
    RunResult first = run(a), second = run(b);
    const std::string rep = report(first.out);
    EXPECT_NE(rep.find("Minimum percentage of non-missing edges (or singleton nodes) required to impute individual: "
                       "20\nRandom restarts: 1\nRandom jitter restarts: 1\n\n"),
              std::string::npos)
        << rep;
    // The search after the imputation uses every individual: no value is missing any more.
    EXPECT_EQ(countNA(readTable(a.read("out-discrete.dat"))) + countNA(readTable(a.read("out-cts.dat"))), 0u);
    EXPECT_EQ(body(first.out), body(second.out));
    for (const char* f : {"out-discrete.dat", "out-cts.dat", "net.dat"}) EXPECT_EQ(a.read(f), b.read(f)) << f;
    // The searches may score their moves on several threads: the same files.
    study.write(c, missing);
    std::vector<std::string> threaded =
        imputeArgs({"-impute-network-data-random-restarts", "1", "-impute-network-data-jitter-restarts", "1",
                    "-impute-network-data-min-non-missing-edges", "20", "-search-models"});
    threaded.insert(threaded.begin(), {"-threads", "3"});
    RunResult third = runTarnwick(threaded, c);
    ASSERT_EQ(third.status, 0) << third.err;
    for (const char* f : {"out-discrete.dat", "out-cts.dat", "net.dat"}) EXPECT_EQ(a.read(f), c.read(f)) << f;
}

TEST(ImputeTask, FitsCanStartFromTheLearntNetwork) {
    ScratchDir dir;
    Study::generate(80, 12).write(dir, {{3, "c1"}, {20, "d2"}, {44, "c3"}, {45, "d1"}});
    std::vector<std::string> args = imputeArgs({"-impute-network-data-use-prev-network"});
    args.insert(args.begin() + 10, "-search-models");
    RunResult r = runTarnwick(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The imputation reports the learnt structure it started every fit from.
    const std::string out = body(r.out);
    const size_t learnt = out.find("Network Structure: ", out.find("Search: Greedy"));
    const std::string structure = out.substr(learnt, out.find('\n', learnt) - learnt);
    EXPECT_NE(structure.find('|'), std::string::npos) << structure;
    EXPECT_NE(report(r.out).find(structure + "\n"), std::string::npos);
    EXPECT_EQ(countNA(readTable(dir.read("out-discrete.dat"))) + countNA(readTable(dir.read("out-cts.dat"))), 0u);
}

TEST(ImputeTask, ProgressShowsOnTheTerminalOnly) {
    // script(1) gives the run a terminal for standard error; standard output
    // goes to a file.
    ScratchDir dir;
    Study::generate(60, 11).write(dir, {{3, "c1"}, {20, "d2"}, {44, "c3"}});
    std::string command;
    for (const std::string& a : imputeArgs({})) command += " '" + a + "'";
    const std::string line = "cd '" + dir.path().string() + "' && script -qec \"'" + TARNWICK_BINARY + "'" + command +
                             " > stdout.txt\" terminal.txt > /dev/null 2>&1";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_NE(dir.read("terminal.txt").find("Imputation pass 1: "), std::string::npos) << dir.read("terminal.txt");
    EXPECT_EQ(dir.read("stdout.txt").find("Imputation pass"), std::string::npos);
    EXPECT_EQ(dir.read("tarnwick.log").find("Imputation pass"), std::string::npos);
    EXPECT_NE(dir.read("stdout.txt").find("Number of individuals imputed: 3\n"), std::string::npos);
}

TEST(ImputeTask, AFactorIsFilledWithOneOfItsLevels) {
    ScratchDir dir;
    const Study study = Study::generate(60, 8);
    study.write(dir, {{4, "c1"}});
    // A factor file: f follows d1; a few values missing.
    std::string factor = "ID1 ID2 f\n";
    std::set<size_t> gaps = {6, 17, 33};
    for (size_t i = 1; i <= 60; ++i) {
        factor += cat2(study.id(i), gaps.count(i) ? std::string("NA") : study.discrete(i, 0).insert(0, 1, 'L'));
        factor += '\n';
    }
    dir.write("f.dat", factor);
    std::vector<std::string> args = imputeArgs({});
    args.insert(args.begin() + 10, {"-input-data", "-input-data-file", "f.dat", "-input-data-factor"});
    RunResult r = runTarnwick(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const Table disc = readTable(dir.read("out-discrete.dat"));
    for (size_t i : gaps) {
        const std::string v = disc.cell(i, "f");
        EXPECT_TRUE(v == "La" || v == "Lb" || v == "Lc") << i << " " << v;
    }
}

}  // namespace
}  // namespace tarnwick::testing
