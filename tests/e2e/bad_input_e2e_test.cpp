// Bad input never passes silently: option values that are not what they
// should be, outputs that would overwrite inputs, logs that cannot be
// written and job ranges that do not fit. Each run must end with status 1,
// a message naming the option or file, and every input file unchanged.

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/text.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

const std::string kData = "ID1 ID2 x y\na 1 0.5 0\nb 2 1.5 2.0\nc 3 0 1\n";

struct BadRunCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string stderrText;   // the whole of standard error
};

void PrintTo(const BadRunCase& c, std::ostream* os) { *os << c.name; }

class BadRun : public ::testing::TestWithParam<BadRunCase> {};

TEST_P(BadRun, StopsWithTheMessageAndLeavesTheInputs) {
    const BadRunCase& c = GetParam();
    ScratchDir dir;
    dir.write("d.dat", kData);
    dir.write("x-cts.dat", kData);
    dir.write("p.txt", "-input-data -input-data-file d.dat -input-data-cts\n");
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_hard_link(dir.path() / "d.dat", dir.path() / "hard.dat");
    RunResult r = runTarnwick(c.arguments, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.stderrText);
    EXPECT_EQ(dir.read("d.dat"), kData);
    EXPECT_EQ(dir.read("x-cts.dat"), kData);
    EXPECT_EQ(dir.read("p.txt"), "-input-data -input-data-file d.dat -input-data-cts\n");
}

const std::vector<std::string> kLoad = {"-input-data", "-input-data-file", "d.dat", "-input-data-cts"};

std::vector<std::string> load(std::vector<std::string> more) {
    std::vector<std::string> a = kLoad;
    a.insert(a.end(), more.begin(), more.end());
    return a;
}

std::string fatal(const std::string& message) { return "\n" + message + "\n\n"; }

// A numeric value must be wholly a number of its kind; counts are whole
// numbers from 0; the imaginary sample size is positive and finite.
INSTANTIATE_TEST_SUITE_P(
    OptionValues, BadRun,
    ::testing::Values(
        BadRunCase{"MissingValueNotANumber", load({"-input-data-cts-missing-value", "abc"}),
                   fatal("The value \"abc\" of option -input-data-cts-missing-value is not a number!")},
        BadRunCase{"MissingValueWithTrailingText", load({"-input-data-cts-missing-value", "-9x"}),
                   fatal("The value \"-9x\" of option -input-data-cts-missing-value is not a number!")},
        BadRunCase{"SeedNotANumber", load({"-seed", "abc"}),
                   fatal("The value \"abc\" of option -seed is not a whole number from 0 to 4294967295!")},
        BadRunCase{"SeedNegative", load({"-seed", "-5"}),
                   fatal("The value \"-5\" of option -seed is not a whole number from 0 to 4294967295!")},
        BadRunCase{"IdsWithTrailingText", {"-input-data", "-input-data-ids", "2x"},
                   fatal("The value \"2x\" of option -input-data-ids is not a whole number from 0 to 2147483647!")},
        BadRunCase{"IdsFraction", {"-input-data", "-input-data-ids", "1.5"},
                   fatal("The value \"1.5\" of option -input-data-ids is not a whole number from 0 to 2147483647!")},
        BadRunCase{"NegativeRestarts", load({"-search-models", "-search-models-random-restarts", "-1"}),
                   fatal("The value \"-1\" of option -search-models-random-restarts is not a whole number from 0 "
                         "to 4294967295!")},
        BadRunCase{"TooManyRestarts", load({"-search-models", "-search-models-jitter-restarts", "4294967296"}),
                   fatal("The value \"4294967296\" of option -search-models-jitter-restarts is not a whole number "
                         "from 0 to 4294967295!")},
        BadRunCase{"ZeroImaginarySampleSize", load({"-input-network", "-input-network-imaginary-sample-size", "0"}),
                   fatal("The value \"0\" of option -input-network-imaginary-sample-size is not a positive number!")},
        BadRunCase{"NegativeSimulationSampleSize",
                   load({"-simulate-network-data", "-simulate-network-data-imaginary-sample-size", "-2"}),
                   fatal("The value \"-2\" of option -simulate-network-data-imaginary-sample-size is not a positive "
                         "number!")},
        BadRunCase{"InfiniteImaginarySampleSize",
                   load({"-input-network", "-input-network-imaginary-sample-size", "inf"}),
                   fatal("The value \"inf\" of option -input-network-imaginary-sample-size is not a number!")},
        BadRunCase{"EdgeProbabilityOfAnUnknownNode",
                   load({"-input-network", "-input-network-empty", "-input-network-prob-edge", "x", "qq", "0.3"}),
                   fatal("The edge probability of qq --> x (option -input-network-prob-edge) names qq, which is not a "
                         "node of the network!")},
        BadRunCase{"JobNumberZero", load({"-output-network", "-output-network-node-data-job", "0", "3"}),
                   fatal("The value \"0\" of option -output-network-node-data-job is not a job number (jobs count "
                         "from 1)!")},
        BadRunCase{"JobTotalNotANumber", load({"-output-network", "-output-network-node-data-job", "1", "x"}),
                   fatal("The value \"x\" of option -output-network-node-data-job is not a whole number from 0 to "
                         "4294967295!")}),
    [](const auto& info) { return std::string(info.param.name); });

// An output that is one of the run's inputs, however it is named, is
// refused before any task runs, naming both options.
INSTANTIATE_TEST_SUITE_P(
    OutputsThatAreInputs, BadRun,
    ::testing::Values(
        BadRunCase{"LogIsTheDataFile", load({"-log", "d.dat"}),
                   fatal("The output file d.dat of option -log is the input file d.dat of option -input-data-file: "
                         "writing it would destroy the input! Choose another name for the output.")},
        BadRunCase{"LogGivenFirstByAnotherName", {"-log", "./sub/../d.dat", "-input-data", "-input-data-file", "d.dat"},
                   fatal("The output file ./sub/../d.dat of option -log is the input file d.dat of option "
                         "-input-data-file: writing it would destroy the input! Choose another name for the output.")},
        BadRunCase{"LogIsAHardLinkToTheDataFile", load({"-log", "hard.dat"}),
                   fatal("The output file hard.dat of option -log is the input file d.dat of option -input-data-file: "
                         "writing it would destroy the input! Choose another name for the output.")},
        BadRunCase{"LogIsTheParameterFile", {"p.txt", "-log", "p.txt"},
                   fatal("The output file p.txt of option -log is the input file p.txt of the run's parameter files: "
                         "writing it would destroy the input! Choose another name for the output.")},
        BadRunCase{"SearchPathFileIsTheDataFile", load({"-search-models", "-search-models-file", "d.dat"}),
                   fatal("The output file d.dat of option -search-models-file is the input file d.dat of option "
                         "-input-data-file: writing it would destroy the input! Choose another name for the output.")},
        BadRunCase{"NodeDataPrefixLandsOnTheDataFile",
                   {"-input-data", "-input-data-file", "x-cts.dat", "-input-data-cts", "-output-network",
                    "-output-network-file", "n.dat", "-output-network-node-data-file-prefix", "x"},
                   fatal("The output file x-cts.dat of option -output-network-node-data-file-prefix is the input "
                         "file x-cts.dat of option -input-data-file: writing it would destroy the input! Choose "
                         "another name for the output.")},
        BadRunCase{"NetworkFileIsTheIncludeFile",
                   {"-input-data", "-input-data-include-file", "d.dat", "-output-network", "-output-network-file",
                    "d.dat"},
                   fatal("The output file d.dat of option -output-network-file is the input file d.dat of option "
                         "-input-data-include-file: writing it would destroy the input! Choose another name for "
                         "the output.")}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that an earlier task writes and a later one reads is a pipeline.
TEST(RunFiles, ATaskMayReadWhatAnEarlierTaskWrote) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    dir.write("net.dat", "stale\n");
    RunResult r = runTarnwick(load({"-output-network", "-output-network-file", "net.dat", "-input-network",
                                    "-input-network-file", "net.dat"}),
                              dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("net.dat"), "x\ny\n");
}

// A log that cannot be created fails at the start, before any task runs;
// one that cannot be written at the end fails the run.
TEST(RunFiles, ALogThatCannotBeWrittenFailsTheRun) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    std::filesystem::create_directory(dir.path() / "sub");
    RunResult missingDirectory = runTarnwick(load({"-log", "nowhere/run.log"}), dir);
    EXPECT_EQ(missingDirectory.status, 1);
    EXPECT_EQ(missingDirectory.out, "");
    EXPECT_EQ(missingDirectory.err,
              fatal("Cannot create the log file nowhere/run.log of option -log (No such file or directory)!"));

    RunResult directory = runTarnwick(load({"-log", "sub"}), dir);
    EXPECT_EQ(directory.status, 1);
    EXPECT_EQ(directory.err, fatal("Cannot create the log file sub of option -log (it is a directory)!"));

    RunResult full = runTarnwick(load({"-log", "/dev/full"}), dir);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.out.find("Including (all) 2 variables in analysis"), std::string::npos);
    EXPECT_EQ(full.err, "\nCannot write log file: /dev/full!\n\n");
}

// More jobs than individuals: the empty shares write the header (job 1) or
// nothing, so the joined pieces hold every individual once.
TEST(RunFiles, EmptyJobSharesWriteNoIndividual) {
    ScratchDir dir;
    const std::string data = "ID1 ID2 x\ni1 1 1\ni2 2 2\ni3 3 3\n";
    dir.write("d.dat", data);
    std::string joined;
    for (int job = 1; job <= 4; ++job) {
        const std::string prefix = std::string("job") + char('0' + job);
        RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-output-network",
                                   "-output-network-file", "n.dat", "-output-network-node-data-file-prefix", prefix,
                                   "-output-network-node-data-job", std::string(1, char('0' + job)), "4"},
                                  dir);
        ASSERT_EQ(r.status, 0) << r.err;
        joined += dir.read(prefix + "-cts.dat");
        if (job == 1) {
            // 3 individuals over 4 jobs: job 1 has none.
            EXPECT_EQ(dir.read("job1-cts.dat"), "ID1 ID2 x\n");
            EXPECT_NE(r.out.find("Job 1 of 4\nIndividuals: none, as there are more jobs than individuals\n"),
                      std::string::npos);
        }
    }
    EXPECT_EQ(joined, data);
}

// A range given by hand must lie within the individuals.
INSTANTIATE_TEST_SUITE_P(
    IndividualRanges, BadRun,
    ::testing::Values(
        BadRunCase{"StartPastTheLast",
                   load({"-output-network", "-output-network-file", "n.dat", "-output-network-node-data-start-indiv",
                         "4"}),
                   fatal("The first individual to output, 4 (option -output-network-node-data-start-indiv), is past "
                         "the last individual, 3!")},
        BadRunCase{"EndPastTheLast",
                   load({"-output-network", "-output-network-file", "n.dat", "-output-network-node-data-end-indiv",
                         "9"}),
                   fatal("The last individual to output, 9 (option -output-network-node-data-end-indiv), is past the "
                         "last individual, 3!")},
        BadRunCase{"StartAfterEnd",
                   load({"-output-network", "-output-network-file", "n.dat", "-output-network-node-data-start-indiv",
                         "3", "-output-network-node-data-end-indiv", "2"}),
                   fatal("The first individual to output, 3 (option -output-network-node-data-start-indiv), is after "
                         "the last, 2 (option -output-network-node-data-end-indiv)!")}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// Names that a structure string cannot hold are ordinary variable names
// elsewhere, but a structure file of them would read back as other nodes.
TEST(StructureStringNames, AreRefusedWhenAStructureFileIsWritten) {
    ScratchDir dir;
    dir.write("bar.dat", "ID1 ID2 a|b c\ni1 1 0.5 1\ni2 2 1.5 2\ni3 3 1 0\n");
    RunResult score = runTarnwick({"-input-data", "-input-data-file", "bar.dat", "-input-data-cts", "-calc-network-score"},
                                  dir);
    EXPECT_EQ(score.status, 0) << score.err;
    EXPECT_NE(score.out.find("Network Structure: [a|b][c]\n"), std::string::npos);

    RunResult write = runTarnwick({"-input-data", "-input-data-file", "bar.dat", "-input-data-cts", "-output-network",
                                   "-output-network-file", "n.dat", "-output-network-file2", "s.txt"},
                                  dir);
    EXPECT_EQ(write.status, 1);
    EXPECT_EQ(write.err, "\nThe node name \"a|b\" cannot stand in a structure string (it holds a \"[\", \"]\", \"|\", "
                         "\":\" or a space), so the structure file s.txt (option -output-network-file2) cannot be "
                         "written!\n\n");
    EXPECT_FALSE(dir.exists("s.txt"));
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// Individuals with a missing value in any of the network's variables are
// left out; with fewer than two left nothing can be fitted, and the run says
// why instead of scoring nothing.
TEST(ExcludedIndividuals, FewerThanTwoLeftStopTheRunAndOverHalfWarn) {
    ScratchDir dir;
    dir.write("few.dat", "ID1 ID2 x y z\na 1 1 NA 3\nb 2 NA 1 2\nc 3 2 1 NA\nd 4 3 2 1\n");
    for (const char* task : {"-calc-network-score", "-search-models", "-calc-posterior", "-output-priors",
                             "-simulate-network-data", "-average-networks", "-average-networks-use-score-method"}) {
        SCOPED_TRACE(task);
        RunResult r = runTarnwick({"-input-data", "-input-data-file", "few.dat", "-input-data-cts", task}, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "\n3 of the 4 individuals are excluded for a missing value in one or more of 3 of the "
                         "network's 3 variables, leaving 1 individual: a network cannot be scored, fitted or searched "
                         "with fewer than 2.\nImpute the missing values first (-impute-network-data), or leave out the "
                         "variables with the most missing values (-input-data-exclude-file).\n\n");
    }
    dir.write("half.dat", "ID1 ID2 x y\na 1 1 NA\nb 2 NA 1\nc 3 2 NA\nd 4 3 2\ne 5 1 1\n");
    RunResult warned = runTarnwick({"-input-data", "-input-data-file", "half.dat", "-input-data-cts",
                                    "-calc-network-score"},
                                   dir);
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.out.find("Warning: 3 of the 5 individuals are excluded for a missing value in one or more of 2 "
                              "of the network's 2 variables, leaving 2 individuals to fit the network!\n"),
              std::string::npos);
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// Two discrete variables of three levels (9 joint configurations), two
// individuals at each, and one continuous variable.
void writeNineConfigurations(const ScratchDir& dir) {
    std::string discrete = "ID1 ID2 d1 d2\n", continuous = "ID1 ID2 x\n";
    int i = 0;
    for (char a : {'A', 'B', 'C'})
        for (char b : {'A', 'B', 'C'})
            for (int r = 0; r < 2; ++r) {
                ++i;
                discrete += cat("i", i, " ", i, " ", a, " ", b, "\n");
                continuous += cat("i", i, " ", i, " ", (i * 13) % 70 / 10.0, "\n");
            }
    dir.write("d.dat", discrete);
    dir.write("x.dat", continuous);
}

RunResult dealScore(const ScratchDir& dir, const std::string& sampleSize) {
    return runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-discrete", "-input-data",
                        "-input-data-file", "x.dat", "-input-data-cts", "-input-network", "-input-network-empty",
                        "-input-network-type", "deal", "-input-network-imaginary-sample-size", sampleSize,
                        "-calc-network-score"},
                       dir);
}

// The continuous priors need an imaginary sample size above the number of
// joint configurations: below it the scores are NaN and at it they are not
// finite (not a finite number made of rounding noise), with one warning
// naming the size needed.
TEST(DealSampleSize, TooSmallForTheJointConfigurationsWarnsAndScoresAreNotFinite) {
    ScratchDir dir;
    writeNineConfigurations(dir);
    const std::string warning = "is not larger than the 9 joint configurations of the discrete nodes, so the deal "
                                "scores of the continuous nodes cannot be finite: set "
                                "-input-network-imaginary-sample-size above 9!\n";
    for (const char* size : {"4", "9"}) {
        SCOPED_TRACE(size);
        RunResult r = dealScore(dir, size);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("Warning: the imaginary sample size, ") + size + ", " + warning),
                  std::string::npos);
        const size_t at = r.out.find("Network score = ");
        ASSERT_NE(at, std::string::npos);
        const std::string score = r.out.substr(at + 16, r.out.find('\n', at) - at - 16);
        EXPECT_TRUE(score.find("nan") != std::string::npos || score.find("inf") != std::string::npos) << score;
    }
    RunResult enough = dealScore(dir, "10");
    EXPECT_EQ(enough.status, 0) << enough.err;
    EXPECT_EQ(enough.out.find("Warning"), std::string::npos);
}

// A start network whose score is not finite gives way to any restart with a
// finite score, and the search path file still starts with it.
TEST(SearchStart, ANonFiniteStartGivesWayToAFiniteRestart) {
    ScratchDir dir;
    // y = 2a exactly: the start network's y | a fits with zero variance.
    dir.write("d.dat", "ID1 ID2 a b y\ni1 1 0.5 1.2 1\ni2 2 1.5 0.3 3\ni3 3 2.5 2.2 5\ni4 4 0.1 0.9 0.2\n"
                       "i5 5 0.7 1.7 1.4\ni6 6 1.1 0.4 2.2\n");
    dir.write("start.txt", "a\nb\ny\na y\n");
    RunResult r = runTarnwick({"-seed", "3", "-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                               "-input-network", "-input-network-file", "start.txt", "-search-models",
                               "-search-models-random-restarts", "3", "-search-models-file", "path.txt"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string path = dir.read("path.txt");
    EXPECT_EQ(path.substr(0, path.find('\n', path.find('\n') + 1) + 1), "logLike Model\n-nan [a][b][y|a]\n");
    // The final network is the best finite restart end, not the start.
    const size_t final = path.find("0 final_loglike\n");
    ASSERT_NE(final, std::string::npos);
    const std::string best = path.substr(final + 16);
    EXPECT_EQ(best.find("nan"), std::string::npos) << best;
    EXPECT_NE(r.out.find("Network score = " + best.substr(0, best.find(' ')) + "\n"), std::string::npos) << best;
}

// The zero-variance warning names the variable whose variance is zero,
// whatever the score fix.
TEST(ZeroVariance, TheWarningNamesTheConstantVariable) {
    ScratchDir dir;
    dir.write("d.dat", "ID1 ID2 a c y\ni1 1 0.5 5 1.2\ni2 2 1.5 5 2.9\ni3 3 2.5 5 0.1\ni4 4 0.1 5 2.2\n"
                       "i5 5 0.7 5 1.1\n");
    dir.write("net.txt", "a\nc\ny\nc y\n");
    for (const char* fix : {"none", "skip", "average"}) {
        SCOPED_TRACE(fix);
        RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-input-network",
                                   "-input-network-file", "net.txt", "-input-network-score-fix", fix,
                                   "-calc-network-score"},
                                  dir);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("*** WARNING: variable c has 0 variance"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("*** WARNING: variable y has 0 variance"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// Enumerating every network grows as 3 to the number of node pairs: beyond
// about a minute of work the run is refused before it starts, with the count.
TEST(Enumeration, BeyondAMinuteIsRefusedBeforeItStarts) {
    ScratchDir dir;
    std::string data = "ID1 ID2 a b c d e f\n";
    for (int i = 1; i <= 8; ++i)
        data += cat("i", i, " ", i, " ", i % 3, " ", i % 5, " ", i * i % 7, " ", i % 2, " ", i * 3 % 11, " ", i, "\n");
    dir.write("d.dat", data);
    RunResult six = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-calc-network-score",
                                 "-calc-network-score-all-scores", "all.txt"},
                                dir);
    EXPECT_EQ(six.status, 1);
    EXPECT_EQ(six.err, "\nEnumerating every network over the 15 free node pairs of this network would visit "
                       "1.43489e+07 networks, more than the 1e+07 that take about a minute!\nConstrain the network "
                       "(whitelists, blacklists, fewer nodes) or search it instead.\n\n");
    EXPECT_FALSE(dir.exists("all.txt"));
    // The average networks' score method enumerates the same way.
    RunResult average = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-average-networks",
                                     "-average-networks-use-score-method", "-average-networks-file", "avg.txt"},
                                    dir);
    EXPECT_EQ(average.status, 1);
    EXPECT_EQ(average.err, six.err);
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// Every task that scores, fits, searches or simulates from a network stops
// naming its loop, whether the loop came from the network file or from a
// whitelist; nothing is written.
TEST(NetworkLoops, EveryTaskThatNeedsAnAcyclicNetworkStopsNamingTheLoop) {
    ScratchDir dir;
    dir.write("d.dat", "ID1 ID2 a b c\ni1 1 0.5 1.2 1\ni2 2 1.5 0.3 3\ni3 3 2.5 2.2 5\ni4 4 0.1 0.9 0.2\n"
                       "i5 5 0.7 1.7 1.4\ni6 6 1.1 0.4 2.2\n");
    dir.write("loop.txt", "a\nb\nc\na b\nb c\nc a\n");
    dir.write("white.txt", "a b\nb c\nc a\n");
    const std::vector<std::vector<std::string>> sources = {
        {"-input-network-file", "loop.txt"},
        {"-input-network-empty", "-input-network-whitelist-file", "white.txt"},
    };
    const std::vector<std::vector<std::string>> tasks = {
        {"-calc-network-score", "-calc-network-score-file", "out.txt"},
        {"-search-models", "-search-models-file", "out.txt"},
        {"-calc-posterior"},
        {"-simulate-network-data", "-simulate-network-data-no-sims", "5"},
        {"-average-networks", "-average-networks-bootstraps", "2", "-average-networks-file", "out.txt"},
        {"-impute-network-data"},
        {"-impute-network-data", "-impute-network-data-use-prev-network"},
        {"-impute-estimate-recall-precision"},
    };
    for (const auto& source : sources)
        for (const auto& task : tasks) {
            SCOPED_TRACE(source[0] + " " + task[0] + (task.size() > 1 ? " " + task[1] : ""));
            std::vector<std::string> arguments = {"-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                                                  "-input-network"};
            arguments.insert(arguments.end(), source.begin(), source.end());
            arguments.insert(arguments.end(), task.begin(), task.end());
            RunResult r = runTarnwick(arguments, dir);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "\nThe network contains a loop: a -> b -> c -> a!\nA network with a loop cannot be "
                             "scored, fitted or searched; remove an edge of the loop from the network file or the "
                             "whitelist.\n\n");
            EXPECT_FALSE(dir.exists("out.txt"));
        }
}

}  // namespace
}  // namespace tarnwick::testing

namespace tarnwick::testing {
namespace {

// A name in a network file that is no loaded variable is a node without
// data; a task that needs data for it names the node and where it was named.
TEST(NodesWithoutData, TheRefusalNamesTheFileAndLineOfTheNode) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    dir.write("list.txt", "x\ny\n\nqq\nx y\n");
    dir.write("s.txt", "[x][y|x][qq|y]");
    dir.write("g-nodes.dat", "id name type fileno\n1 x c 1\n2 qq c 1\n");
    dir.write("g-edges.dat", "from to chisq\n1 2 0.5\n");
    const std::string rest = ", but no loaded data file has a variable of that name.\nThe network requires data for "
                             "every node except when simulating data, or maybe calculating the Markov blanket.\n\n\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-input-network-file", "list.txt"}, "line 4 of network file list.txt"},
        {{"-input-network-file2", "s.txt"}, "the block at character 9 of the structure string"},
        {{"-input-network-igraph-file-prefix", "g"}, "network node file g-nodes.dat"},
    };
    for (const auto& [source, place] : cases) {
        SCOPED_TRACE(source[0]);
        std::vector<std::string> arguments = load({"-input-network"});
        arguments.insert(arguments.end(), source.begin(), source.end());
        arguments.push_back("-calc-network-score");
        RunResult r = runTarnwick(arguments, dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Node qq has no data!\nIt comes from " + place + rest);
    }
}

}  // namespace
}  // namespace tarnwick::testing
