// The input-data task's summary and its immediate-exit check, from outside.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// A run's printed text is built in pieces around this line: the seed, a separator, the task's
// heading and summary, and a closing separator. The strings are compared byte for byte, so the
// number of dashes and the line end both matter.
const std::string kSep = "--------------------------------------------------\n";

// One run: `file` becomes d.dat, `options` go after the fixed arguments. `name` turns into the
// test's name, so it must be unique in the suite and hold only letters, digits and underscores, or
// GoogleTest rejects it.
struct SummaryCase {
    const char* name;
    std::string file;
    std::vector<std::string> options;
    std::string summary;   // what the task prints after "Loading data\n"
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SummaryCase. It makes a failure show the case's name instead of the raw bytes of the struct.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class InputDataSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(InputDataSummary, PrintsTheSummaryLines) {
    const SummaryCase& c = GetParam();
    ScratchDir dir;
    dir.write("d.dat", c.file);
    // Written for every case, though only ExcludeFile passes it: it takes y out of x and y, which
    // leaves "Including 1 variable".
    dir.write("exclude.txt", "y\n");
    std::vector<std::string> args = {"-input-data", "-input-data-file", "d.dat", "-seed", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = runTarnwick(args, dir);
    // Ends the test here on failure, with the program's error text as the reason, before the
    // longer comparison of output.
    ASSERT_EQ(r.status, 0) << r.err;
    // Equality over the whole body means that an extra line fails as well as a missing one. The
    // task is given no name, so its number in the run, 1, makes "Task-1".
    EXPECT_EQ(body(r.out), "Random seed: 3\n" + kSep + "Task name: Task-1\nLoading data\n" + c.summary + kSep);
}

// The NA in y does not lower the count: the summaries expect 2 data entries, one for each row.
const std::string kCts = "ID1 ID2 x y\na 1 0.5 NA\nb 2 1.5 2.0\n";
const std::string kDiscrete = "ID1 ID2 x y\na 1 u v\nb 2 w NA\n";

// Four columns less two ID columns give the 2 variables of most cases. OnlyVariable has two
// columns and one ID column, which leaves 1 variable and brings out the singular wording.
INSTANTIATE_TEST_SUITE_P(
    Types, InputDataSummary,
    ::testing::Values(
        SummaryCase{"Continuous", kCts, {"-input-data-cts"},
                    "Continuous data file: d.dat\nNumber of ID columns: 2\nIncluding (all) 2 variables in analysis\n"
                    "Each variable has 2 data entries\nMissing value: not set\n"},
        SummaryCase{"ContinuousMissingSet", kCts, {"-input-data-cts", "-input-data-cts-missing-value", "-99.5"},
                    "Continuous data file: d.dat\nNumber of ID columns: 2\nIncluding (all) 2 variables in analysis\n"
                    "Each variable has 2 data entries\nMissing value: -99.5\n"},
        SummaryCase{"Discrete", kDiscrete, {"-input-data-discrete"},
                    "Discrete data file: d.dat\nNumber of ID columns: 2\nIncluding (all) 2 variables in analysis\n"
                    "Each variable has 2 data entries\nMissing value: NA\n"},
        SummaryCase{"Factor", kDiscrete, {"-input-data-factor", "-input-data-factor-missing-value", "w"},
                    "Discrete data file: d.dat\nData treated as factors\nNumber of ID columns: 2\n"
                    "Including (all) 2 variables in analysis\nEach variable has 2 data entries\nMissing value: w\n"},
        SummaryCase{"CtsSnpText", kCts, {"-input-data-cts-snp2"},
                    "Continuous SNP data file: d.dat\nSNP data treated as continuous data\nNumber of ID columns: 2\n"
                    "Including (all) 2 variables in analysis\nEach variable has 2 data entries\nMissing value: not set\n"},
        SummaryCase{"DiscreteSnpText", kDiscrete, {"-input-data-discrete-snp2"},
                    "Discrete SNP data file: d.dat\nSNP data treated as discrete data\nNumber of ID columns: 2\n"
                    "Including (all) 2 variables in analysis\nEach variable has 2 data entries\nMissing value: NA\n"},
        SummaryCase{"FactorSnpText", kDiscrete, {"-input-data-factor-snp2"},
                    "Discrete SNP data file: d.dat\nSNP data treated as factors\nNumber of ID columns: 2\n"
                    "Including (all) 2 variables in analysis\nEach variable has 2 data entries\nMissing value: NA\n"},
        SummaryCase{"ExcludeFile", kCts, {"-input-data-cts", "-input-data-exclude-file", "exclude.txt"},
                    "Continuous data file: d.dat\nNumber of ID columns: 2\nExclude variables file: exclude.txt\n"
                    "Including 1 variable in analysis\nEach variable has 2 data entries\nMissing value: not set\n"},
        SummaryCase{"OnlyVariable", "i x\n1 2\n", {"-input-data-cts", "-input-data-ids", "1"},
                    "Continuous data file: d.dat\nNumber of ID columns: 1\n"
                    "Including the 1 and only variable in analysis\nEach variable has 1 data entries\n"
                    "Missing value: not set\n"}),
    [](const ::testing::TestParamInfo<SummaryCase>& i) { return i.param.name; });

TEST(InputData, TooFewColumnsEndsAtOnceWithoutLog) {
    ScratchDir dir;
    dir.write("d.dat", "a b c\n1 2 3\n");
    // Three ID columns out of three leave no variable to analyse, which is the boundary of the
    // check.
    RunResult three = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts", "-input-data-ids", "3"}, dir);
    EXPECT_EQ(three.status, 1);
    EXPECT_EQ(three.err, "There are 3 column IDs set, but only 3 columns in the data file d.dat!\n\n");
    // This exit leaves no log behind, unlike the ragged row below, whose message must be in the
    // log.
    EXPECT_FALSE(dir.exists("tarnwick.log"));

    // One column and one ID column: the same check, with "is", "ID" and "column" in the singular.
    dir.write("e.dat", "a\n1\n");
    RunResult one = runTarnwick({"-input-data", "-input-data-file", "e.dat", "-input-data-cts", "-input-data-ids", "1"}, dir);
    EXPECT_EQ(one.err, "There is 1 column ID set, but only 1 column in the data file e.dat!\n\n");
}

TEST(InputData, RaggedRowNamesFileAndLine) {
    ScratchDir dir;
    dir.write("d.dat", "ID1 ID2 x y\na 1 0.5 1\nb 2 1.5\nc 3 1 1\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-cts"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nLine 3 of data file d.dat has 3 fields, but the header has 4!\n\n");
    // The whole message, line ends included, must stand in the log, so this failure writes the log
    // before the program ends.
    EXPECT_NE(dir.read("tarnwick.log").find(r.err), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::testing
