// The program frame seen from outside: usage, channels, the log file, option
// and parameter-file rules, task naming.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Runs the built program as a user would and holds its exit status, stdout, stderr and log file
// against expected text. A test makes its own scratch directory, writes the input it needs there,
// runs the program one or more times and reads the results back. The parameter-file rules share
// one test body fed from a table of cases, while the other rules have tests of their own. The
// two-individual data set here is the usual input wherever a load has to succeed.
const std::string kData = "ID1 ID2 x y\na 1 0.5 NA\nb 2 1.5 2.0\n";

TEST(ProgramFrame, NoArgumentsPrintsUsageAndWritesNoLog) {
    ScratchDir dir;
    RunResult r = runTarnwick({}, dir);
    EXPECT_EQ(r.status, 0);
    // Only the start of the banner is compared. substr clamps its length, so output shorter than
    // the banner gives a readable mismatch instead of an exception.
    EXPECT_EQ(r.out.substr(0, kBannerStart.size()), kBannerStart);
    EXPECT_NE(r.out.find("\n\nUsage:\n\t ./tarnwick [options] parameterfile.txt\n\nGeneral Options:\n"),
              std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(dir.exists("tarnwick.log"));
}

TEST(ProgramFrame, UnrecognisedCommandLineOption) {
    ScratchDir dir;
    // The misspelt option follows a valid one, so the run has already accepted -input-data when it
    // stops. The message must name the option itself and not the value x after it.
    RunResult r = runTarnwick({"-input-data", "-input-dta-file", "x"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.substr(0, kBannerStart.size()), kBannerStart);
    EXPECT_EQ(r.err, "\nUnrecognised command line option: -input-dta-file!\n\n");
    // Joining the two channels in this order works only because the error is the last thing
    // written; any stdout text after it would break the equality.
    EXPECT_EQ(dir.read("tarnwick.log"), r.out + r.err);
}

TEST(ProgramFrame, NormalRunLogsEverythingAndSoSilencesStdout) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    RunResult loud = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-seed", "7"}, dir);
    EXPECT_EQ(loud.status, 0);
    // Byte for byte equality is possible here because both sides come from the same run, so even
    // the run time line matches.
    EXPECT_EQ(dir.read("tarnwick.log"), loud.out);
    EXPECT_NE(loud.out.find("Random seed: 7\n"), std::string::npos);
    // Output of fewer than two characters would make the unsigned subtraction wrap and substr
    // throw, which still fails the test.
    EXPECT_EQ(loud.out.substr(loud.out.size() - 2), "\n\n");
    EXPECT_NE(loud.out.find("\nRun time: "), std::string::npos);

    // -so anywhere, -log after other options: nothing on stdout, the whole log in the named file.
    RunResult quiet = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-so", "-input-data-cts", "-seed", "7",
                                   "-log", "other.log"}, dir);
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");
    // The two texts come from different runs, whose run times may differ, so they are compared
    // through body() and not as raw text.
    EXPECT_EQ(body(dir.read("other.log")), body(loud.out));
}

TEST(ProgramFrame, SoDoesNotSilenceErrors) {
    ScratchDir dir;
    // A data task without its file is a short way to an error that needs no input on disk.
    RunResult r = runTarnwick({"-so", "-input-data"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\nData file not set!\n Set with -input-data-file myfile.dat\n\n");
    std::string log = dir.read("tarnwick.log");
    EXPECT_EQ(log.substr(0, kBannerStart.size()), kBannerStart);
    // The log must end with the exact error text, so the message reaches both stderr and the log
    // although -so keeps stdout empty.
    EXPECT_EQ(log.substr(log.size() - r.err.size()), r.err);
}

TEST(ProgramFrame, SeedZeroTakesTheClock) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    RunResult r = runTarnwick({"-seed", "0", "-input-data", "-input-data-file", "d.dat", "-input-data-cts"}, dir);
    EXPECT_EQ(r.status, 0);
    size_t at = r.out.find("Random seed: ");
    // This must be an ASSERT: with npos as the start, the substr below would throw.
    ASSERT_NE(at, std::string::npos);
    // The 15 characters are the 13 of the label plus "0" and the line end, so only a printed seed
    // of exactly 0 fails.
    EXPECT_NE(r.out.substr(at, 15), "Random seed: 0\n");
}

// One row of the table below. The contents of parameters become p.txt, and extraArguments follow
// that file name on the command line.
struct ParameterFileCase {
    // Also used as the generated test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string parameters;
    std::vector<std::string> extraArguments;
    int status;
    std::string stderrText;   // exact, or empty for "no error"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failing case would be shown as raw bytes.
void PrintTo(const ParameterFileCase& c, std::ostream* os) { *os << c.name; }

class ParameterFiles : public ::testing::TestWithParam<ParameterFileCase> {};

TEST_P(ParameterFiles, ReadAsSpecified) {
    const ParameterFileCase& c = GetParam();
    ScratchDir dir;
    dir.write("d.dat", kData);
    dir.write("p.txt", c.parameters);
    std::vector<std::string> args = {"p.txt"};
    // The extra arguments come straight after p.txt, so a reader that ran off the end of the file
    // and went on to the command line would pick them up as the missing value.
    args.insert(args.end(), c.extraArguments.begin(), c.extraArguments.end());
    RunResult r = runTarnwick(args, dir);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_EQ(r.err, c.stderrText);
}

// A case has to differ visibly if its token were lost. In LastOptionWithoutLineEnd the final
// -input-data opens a second task that has no file, hence the error; if it were dropped, the first
// task would load and the run would succeed. The end-of-file messages differ by value kind: a
// missing number says "the parameter, p.txt", a missing text "the parameter file, p.txt".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterFiles,
    ::testing::Values(
        // The last token without a line end is read, whether option or value.
        ParameterFileCase{"LastValueWithoutLineEnd", "-input-data -input-data-cts\n-input-data-file d.dat", {}, 0, ""},
        ParameterFileCase{"LastOptionWithoutLineEnd", "-input-data-file d.dat -input-data-cts\n-input-data", {},
                          1, "\nData file not set!\n Set with -input-data-file myfile.dat\n\n"},
        // Free words are comments; a lone '-' is skipped.
        ParameterFileCase{"CommentsAndLoneDash",
                          "load the data first - then stop\n-input-data -input-data-file d.dat\n-input-data-cts",
                          {}, 0, ""},
        ParameterFileCase{"DashWordInComment", "a comment -with a dash word\n", {}, 1,
                          "\nUnrecognised option, -with, in parameter file: p.txt!\n\n"},
        ParameterFileCase{"NumberAtEnd", "-input-data -seed\n", {}, 1,
                          "\nMissing option(s)! Came to the end of the parameter, p.txt, too soon!\n\n"},
        ParameterFileCase{"NumberAtEndNoLineEnd", "-input-data -seed", {}, 1,
                          "\nMissing option(s)! Came to the end of the parameter, p.txt, too soon!\n\n"},
        ParameterFileCase{"TextAtEnd", "-input-data -input-data-file", {}, 1,
                          "\nMissing option(s)! Came to the end of the parameter file, p.txt, too soon!\n\n"},
        // Values never come from the command line for an option in a file.
        ParameterFileCase{"NoValueFromCommandLine", "-input-data -input-data-file", {"d.dat"}, 1,
                          "\nMissing option(s)! Came to the end of the parameter file, p.txt, too soon!\n\n"}),
    [](const ::testing::TestParamInfo<ParameterFileCase>& i) { return i.param.name; });

TEST(Options, CommandLineErrors) {
    ScratchDir dir;
    RunResult missing = runTarnwick({"-input-data", "-input-data-file"}, dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "\nMissing option(s)! Came to the end of the command line too soon!\n\n");

    // A first argument without a leading dash is taken as the name of a parameter file, so the
    // error is about reading it and not about an unknown option.
    RunResult noFile = runTarnwick({"nosuch.txt"}, dir);
    EXPECT_EQ(noFile.status, 1);
    EXPECT_EQ(noFile.err, "\nCannot read parameter file: nosuch.txt!\n\n");

    // A directory is no parameter file either.
    RunResult directory = runTarnwick({"."}, dir);
    EXPECT_EQ(directory.err, "\nCannot read parameter file: .!\n\n");

    // On the command line a lone dash is an error, unlike in a parameter file, where the
    // CommentsAndLoneDash case expects it to be skipped.
    RunResult loneDash = runTarnwick({"-"}, dir);
    EXPECT_EQ(loneDash.err, "\nUnrecognised command line option: -!\n\n");
}

// -threads takes a whole number; anything else stops the run naming the
// option, before any task runs and without the banner.
TEST(Options, ThreadsValues) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    // 0 is a valid value, meaning every core, and 3 asks for more threads than the data has
    // individuals.
    for (const char* good : {"1", "0", "3"}) {
        RunResult r = runTarnwick({"-threads", good, "-input-data", "-input-data-file", "d.dat", "-input-data-cts"}, dir);
        EXPECT_EQ(r.status, 0) << good << r.err;
    }
    // 4097 is one past the upper limit. 1.5 and 3x begin with a valid number, so a parser that
    // stops at the first bad character would wrongly accept them as 1 and 3.
    for (const char* bad : {"-2", "two", "1.5", "", "4097", "3x"}) {
        RunResult r = runTarnwick({"-threads", bad, "-input-data", "-input-data-file", "d.dat", "-input-data-cts"}, dir);
        EXPECT_EQ(r.status, 1) << bad;
        EXPECT_EQ(r.out, "") << bad;
        // The value is quoted as it was given, so the empty string must show up as two adjacent
        // quotes.
        EXPECT_EQ(r.err, std::string("\nThe option -threads takes a whole number of threads from 0 to 4096 (0 for every "
                                     "core), not \"") + bad + "\"!\n\n")
            << bad;
    }
    // With no argument at all after the option, the general end-of-command-line message applies;
    // an empty argument, as in the loop above, is a value that gets refused.
    RunResult missing = runTarnwick({"-threads"}, dir);
    EXPECT_EQ(missing.err, "\nMissing option(s)! Came to the end of the command line too soon!\n\n");
}

TEST(Options, NegativeNumbersAreValues) {
    ScratchDir dir;
    dir.write("d.dat", "A B x\na 1 -9\nb 2 3\n");
    // The value -9 starts with a dash like an option does. It must be consumed by the option
    // before it, or the run would stop on an unrecognised option.
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                               "-input-data-cts-missing-value", "-9"}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Missing value: -9\n"), std::string::npos);
}

TEST(Tasks, NamingAndRepeatedNames) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    // The second file has the same two individuals but another variable, z, so both files can be
    // loaded in one run.
    dir.write("e.dat", "ID1 ID2 z\na 1 3\nb 2 4\n");
    RunResult ok = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                                "-input-data", "-input-data-file", "e.dat", "-input-data-cts"}, dir);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_NE(ok.out.find("Task name: Task-1\n"), std::string::npos);
    EXPECT_NE(ok.out.find("Task name: Task-2\n"), std::string::npos);

    // An explicit Task-1 on the second task collides with the first one's generated name.
    RunResult clash = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts",
                                   "-input-data", "-input-data-name", "Task-1", "-input-data-file", "e.dat",
                                   "-input-data-cts"}, dir);
    EXPECT_EQ(clash.status, 1);
    // This text has no leading line break and ends in three, unlike the option errors above, so
    // the exact comparison also pins the spacing.
    EXPECT_EQ(clash.err, "Task name \"Task-1\" is repeated, task names must be unique!\n\n\n");
    // The second task stopped before loading anything: its heading is not printed.
    EXPECT_EQ(clash.out.find("Task name: Task-1\nLoading data\n", clash.out.find("Loading data") + 1),
              std::string::npos);
}

TEST(Tasks, GroupOptionBeforeTaskOptionCreatesTheTask) {
    ScratchDir dir;
    dir.write("d.dat", kData);
    // -input-data-file creates the first task; -input-data then creates a second one,
    // which gets the later options, so the first task has no type.
    RunResult r = runTarnwick({"-input-data-file", "d.dat", "-input-data", "-input-data-file", "d.dat",
                               "-input-data-cts"}, dir);
    EXPECT_EQ(r.status, 1);
    // The complaint is about the type and not the file, which shows where the options went: the
    // first task did get d.dat, but -input-data-cts landed on the second.
    EXPECT_EQ(r.err, "\nData file type not set!\n Choose: -input-data-cts, -input-data-discrete or -input-data-snp\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
