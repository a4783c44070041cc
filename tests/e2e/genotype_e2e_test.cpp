// Loading PLINK binary filesets with the built program: the summary lines of
// the three binary types, and runs that must stop.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Writes a tiny PLINK fileset into a scratch directory, loads it with the built program and checks
// what is reported. Loads that succeed go through one parameterised test, which compares the
// complete body of the output with the expected summary between two separator lines. Loads that
// must stop have their own tests, which start from the same fileset, spoil one thing about it or
// its options, and check the exact stderr text and, for some, whether a log was written.
const std::string kSep = "--------------------------------------------------\n";

// Five individuals, two SNPs (two bytes each).
void writeFileset(const ScratchDir& dir, const std::string& mode = "\x01") {
    // Five lines make five individuals. PLINK packs four genotypes into a byte, so a SNP takes two
    // bytes, the second partly padding.
    dir.write("g.fam", "F1 I1 0 0 1 -9\nF2 I2 0 0 2 -9\nF3 I3 0 0 1 -9\nF4 I4 0 0 2 -9\nF5 I5 0 0 1 -9\n");
    dir.write("g.bim", "1 rs1 0 100 A G\nX rs2 0.5 200 C T\n");
    // The explicit length 4, two SNPs of two bytes, is needed because the data holds zero bytes;
    // without it the string would end at the first one. The mode byte has to sit between the two
    // leading bytes and the genotypes.
    dir.write("g.bed", std::string("\x6C\x1B", 2) + mode + std::string("\xD8\x00\x00\x03", 4));
}

struct SummaryCase {
    const char* name;
    std::vector<std::string> options;
    std::string summary;   // what the task prints after "Loading data\n"
};

// Makes GoogleTest show a failing case by its name instead of its bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class GenotypeSummary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(GenotypeSummary, PrintsTheSummaryLines) {
    const SummaryCase& c = GetParam();
    ScratchDir dir;
    writeFileset(dir);
    // Written for every case but named only in the options of IncludeList; the other cases must
    // still count both SNPs.
    dir.write("include.txt", "rs2\n");
    std::vector<std::string> args = {"-input-data", "-input-data-file", "g.bed", "-seed", "3"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    RunResult r = runTarnwick(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The entire body is compared, so an extra line, a missing one or a changed order fails too.
    EXPECT_EQ(body(r.out), "Random seed: 3\n" + kSep + "Task name: Task-1\nLoading data\n" + c.summary + kSep);
}

// The variable count is what varies: two SNPs give 2 variables as discrete or continuous data, 2 x
// 2 = 4 as factors and 1 with the include list. The SNP total stays 2 even then, since it
// describes the file, and the wording changes to the singular "1 variable".
INSTANTIATE_TEST_SUITE_P(
    Types, GenotypeSummary,
    ::testing::Values(
        SummaryCase{"Discrete", {"-input-data-discrete-snp"},
                    "SNP binary data file: g.bed\nSNP data treated as discrete data\nTotal number of SNPs: 2\n"
                    "Total number of subjects: 5\nNumber of ID columns: 2\nIncluding (all) 2 variables in analysis\n"
                    "Each variable has 5 data entries\n"},
        SummaryCase{"Continuous", {"-input-data-cts-snp", "-input-data-cts-missing-value", "-1"},
                    "SNP binary data file: g.bed\nSNP data treated as continuous data (0, 1 or 2)\n"
                    "Total number of SNPs: 2\nTotal number of subjects: 5\nNumber of ID columns: 2\n"
                    "Including (all) 2 variables in analysis\nEach variable has 5 data entries\n"},
        // Each SNP factor counts as its two indicator variables.
        SummaryCase{"Factor", {"-input-data-factor-snp"},
                    "SNP binary data file: g.bed\nSNP data treated as factors\nTotal number of SNPs: 2\n"
                    "Total number of subjects: 5\nNumber of ID columns: 2\nIncluding (all) 4 variables in analysis\n"
                    "Each variable has 5 data entries\n"},
        SummaryCase{"IncludeList", {"-input-data-cts-snp", "-input-data-include-file", "include.txt"},
                    "SNP binary data file: g.bed\nSNP data treated as continuous data (0, 1 or 2)\n"
                    "Total number of SNPs: 2\nTotal number of subjects: 5\nNumber of ID columns: 2\n"
                    "Include variables file: include.txt\nIncluding 1 variable in analysis\n"
                    "Each variable has 5 data entries\n"}),
    [](const ::testing::TestParamInfo<SummaryCase>& i) { return i.param.name; });

TEST(GenotypeFiles, WrongIdColumnCountEndsAtOnceWithoutLog) {
    ScratchDir dir;
    writeFileset(dir);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "g.bed", "-input-data-cts-snp", "-input-data-ids", "1"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The number of column IDs must be set to 2 for (.bed) SNP data, but it is set to 1!\n"
                     "If you are using SNP data in a text file (0, 1, 2) then use option -input-data-cts-snp2\n");
    // This refusal leaves no log behind, in contrast to the individual-major case below, whose
    // message must be found in the log.
    EXPECT_FALSE(dir.exists("tarnwick.log"));
}

TEST(GenotypeFiles, IndividualMajorFilesetStopsTheRunWithTheLogWritten) {
    ScratchDir dir;
    // The length and character form is needed: a plain "\0" literal would convert to an empty
    // string, and the first genotype byte would land in the mode position.
    writeFileset(dir, std::string(1, '\0'));
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "g.bed", "-input-data-discrete-snp"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "The binary pedigree file must be in SNP-major mode!\nPlease use PLINK to update the .bed file.\n"
                     "The binary pedigree file g.bed is in individual-major mode.\n\n");
    EXPECT_NE(dir.read("tarnwick.log").find(r.err), std::string::npos);
}

TEST(GenotypeFiles, BimListingMoreSnpsThanTheBedHoldsStopsTheRun) {
    ScratchDir dir;
    writeFileset(dir);
    // Replaces the two-SNP list while g.bed keeps its four genotype bytes. Three SNPs of two bytes
    // need six, so the data runs out in the third, rs3, which the message must name.
    dir.write("g.bim", "1 rs1 0 100 A G\n1 rs2 0 200 C T\n1 rs3 0 300 C T\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "g.bed", "-input-data-factor-snp"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "\nError: reached end of binary SNP file!\nThe binary pedigree file g.bed ends in SNP 3 (rs3) of "
                     "the 3 SNPs in g.bim; for the 5 individuals in g.fam each SNP takes 2 bytes.\n\n");
}

}  // namespace
}  // namespace tarnwick::testing
