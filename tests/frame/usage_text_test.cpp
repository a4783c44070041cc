/*
 * Checks the help text returned by usageText against option names, headings and defaults written
 * out by hand here. Two tests compare raw pieces of the text; the others go through parseSections,
 * which cuts it into Section records holding OptionLine entries and reports layout errors in
 * whichever test called it. The lists work together: an option shown in the help must be in
 * kAcceptedOptions, and an accepted one must either appear exactly once or stand in
 * kUnlistedOptions. Since the lists are not read from the option reader, a change there has to be
 * repeated here.
 */
#include "frame/usage_text.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// parseSections skips this many characters without comparing them, so a changed usage line shows
// up as a failure of the first test, while the other tests may then see a shifted text.
const std::string kUsagePrefix = "Usage:\n\t ./tarnwick [options] parameterfile.txt\n\n";

// Every option the option reader accepts, by group.
const std::vector<std::string> kAcceptedOptions = {
    "-log", "-so", "-seed", "-threads", "-free-memory",
    "-input-data", "-input-data-name", "-input-data-file", "-input-data-include-file",
    "-input-data-exclude-file", "-input-data-cts", "-input-data-discrete", "-input-data-discrete-snp",
    "-input-data-cts-snp", "-input-data-factor", "-input-data-factor-snp", "-input-data-cts-snp2",
    "-input-data-discrete-snp2", "-input-data-factor-snp2", "-input-data-cts-missing-value",
    "-input-data-discrete-missing-value", "-input-data-factor-missing-value", "-input-data-ids",
    "-input-data-csv", "-input-data-prefix-name",
    "-input-network", "-input-network-name", "-input-network-type", "-input-network-file",
    "-input-network-file1", "-input-network-file2", "-input-network-igraph-file-prefix",
    "-input-network-empty", "-input-network-using-imputed-data", "-input-network-whitelist-file",
    "-input-network-blacklist-file", "-input-network-imaginary-sample-size", "-input-network-score",
    "-input-network-score-fix", "-input-network-no-parents-node", "-input-network-no-children-node",
    "-input-network-blacklist-edge-type", "-input-network-prob-edge", "-input-network-prob-edge-type",
    "-calc-posterior", "-calc-posterior-name", "-calc-posterior-network-name",
    "-calc-network-score", "-calc-network-score-name", "-calc-network-score-network-name",
    "-calc-network-score-file", "-calc-network-score-all-scores",
    "-markov-blanket", "-markov-blanket-name", "-markov-blanket-network-name", "-markov-blanket-node-name",
    "-search-models", "-search-models-name", "-search-models-network-name", "-search-models-file",
    "-search-models-random-restarts", "-search-models-jitter-restarts",
    "-average-networks", "-average-networks-name", "-average-networks-network-name",
    "-average-networks-file", "-average-networks-fam-file", "-average-networks-igraph-file-prefix",
    "-average-networks-threshold", "-average-networks-bootstraps", "-average-networks-random-restarts",
    "-average-networks-jitter-restarts", "-average-networks-likelihood-file",
    "-average-networks-use-score-method", "-average-networks-use-weight-method", "-average-networks-job",
    "-average-networks-job-file", "-average-networks-merge-files",
    "-simulate-network-data", "-simulate-network-data-name", "-simulate-network-data-network-name",
    "-simulate-network-data-no-sims", "-simulate-network-data-parameter-file",
    "-simulate-network-data-snp-integers", "-simulate-network-data-whitelist-file",
    "-simulate-network-data-blacklist-file", "-simulate-network-data-imaginary-sample-size",
    "-simulate-network-data-missing-first", "-simulate-network-data-missing-last",
    "-simulate-network-data-missing-prob", "-simulate-network-data-score", "-simulate-network-data-score-fix",
    "-output-network", "-output-network-name", "-output-network-network-name", "-output-network-file",
    "-output-network-file1", "-output-network-file2", "-output-network-equivalent-networks-file",
    "-output-network-igraph-file-prefix", "-output-network-node-data-file-prefix",
    "-output-network-node-data-bed-file", "-output-network-node-data-start-indiv",
    "-output-network-node-data-end-indiv", "-output-network-node-data-job",
    "-output-priors", "-output-priors-name", "-output-priors-network-name", "-output-priors-file",
    "-output-posteriors", "-output-posteriors-name", "-output-posteriors-network-name", "-output-posteriors-file",
    "-impute-network-data", "-impute-network-data-name", "-impute-network-data-network-name",
    "-impute-network-data-max-missing", "-impute-network-data-min-non-missing-edges",
    "-impute-network-data-complete-training", "-impute-network-data-random-training",
    "-impute-network-data-use-prev-network", "-impute-network-data-random-restarts",
    "-impute-network-data-jitter-restarts", "-impute-network-data-start-indiv",
    "-impute-network-data-end-indiv", "-impute-network-data-job",
    "-impute-estimate-recall-precision", "-impute-estimate-recall-precision-name",
    "-impute-estimate-recall-precision-network-name", "-impute-estimate-recall-precision-random-restarts",
    "-impute-estimate-recall-precision-jitter-restarts", "-impute-estimate-recall-precision-skip-imputation",
    "-impute-estimate-recall-precision-iterations", "-impute-estimate-recall-precision-output-sim-data-file",
    "-impute-estimate-recall-precision-output-sim-network-file",
    "-calculate-recall-precision", "-calculate-recall-precision-name", "-calculate-recall-precision-network-name",
    "-calculate-recall-precision-true-network-name", "-calculate-recall-precision-file",
};

// Accepted, but kept out of the summary.
const std::set<std::string> kUnlistedOptions = {
    "-free-memory",
    "-input-data-prefix-name",
    "-input-network-file1",
    "-input-network-using-imputed-data",
    "-input-network-score-fix",
    "-average-networks-fam-file",
    "-simulate-network-data-snp-integers",
    "-simulate-network-data-missing-first",
    "-simulate-network-data-missing-last",
    "-simulate-network-data-missing-prob",
    "-output-network-file1",
    "-impute-network-data-max-missing",
    "-impute-network-data-use-prev-network",
    "-impute-estimate-recall-precision-output-sim-data-file",
    "-impute-estimate-recall-precision-output-sim-network-file",
};

// Order and spelling both count, down to the colon that just the first three headings carry. The
// group table further down uses the same strings as keys, so a renamed heading must be changed in
// both places.
const std::vector<std::string> kHeadings = {
    "General Options:",
    "Input Data Options:",
    "Input Network Options:",
    "Calculate Posterior Options",
    "Calculate Network Score Options",
    "Search Models Options",
    "Average Networks Options",
    "Impute Network Data Options",
    "Estimate Recall and Precision Before and After Data Imputation Options",
    "Calculate Recall and Precision",
    "Simulate Network Data Options",
    "Markov Blanket Options",
    "Output Network Options",
    "Output Priors Options",
    "Output Posteriors Options",
};

// One option line as cut up by parseSections. For "  -log file.log -- output log file (default:
// tarnwick.log)" the option is "-log" and dashes is 16, counted from 0 with the two leading spaces
// included.
struct OptionLine {
    std::string text;     // the whole line, without its line end
    std::string option;   // the first word: the option name
    // Stays npos when the line has no marker; parseSections has then already reported the line.
    std::size_t dashes;   // position of "-- "
};

// A heading with the option lines below it, in the order of the text. The strings are copies, so
// the sections stay valid after the usage text they came from is gone.
struct Section {
    std::string heading;
    bool blankBefore = false;  // an empty line stands right before the heading
    // Empty when one heading directly follows another, so the tests check for that before they
    // call front().
    std::vector<OptionLine> lines;
};

// Splits the text after the usage line into sections. Every line is either
// empty, a heading (no leading spaces) or an option line ("  -...").
std::vector<Section> parseSections(const std::string& text) {
    std::vector<Section> sections;
    // substr throws std::out_of_range if the text is shorter than the usage block, which ends the
    // calling test with a failure.
    std::istringstream in(text.substr(kUsagePrefix.size()));
    std::string line;
    bool previousEmpty = true;  // the usage block ends with an empty line
    // The "\n\n" at the end of the text yields just one empty line here, because getline does not
    // report a further line after the final line end. The closing gap is therefore not taken for a
    // double one.
    while (std::getline(in, line)) {
        if (line.empty()) {
            // The flag starts out true on account of the usage block, so doubled empty lines are
            // counted only once a section exists.
            EXPECT_FALSE(previousEmpty && !sections.empty()) << "two empty lines in a row";
            previousEmpty = true;
            continue;
        }
        // rfind with position 0 can match at the start of the line and nowhere else, which makes
        // it a prefix test.
        if (line.rfind("  -", 0) == 0) {
            EXPECT_FALSE(sections.empty()) << "option line before any heading: " << line;
            // A heading clears previousEmpty as well, so this catches a gap between a heading and
            // its first option as well as one between two options.
            EXPECT_FALSE(previousEmpty) << "empty line inside a section before: " << line;
            // The ASSERT macros return without a value and so cannot be used in a function that
            // returns sections. This plain return takes their place, as back() on an empty vector
            // is undefined.
            if (sections.empty()) return sections;
            OptionLine entry;
            entry.text = line;
            // The length is the position of the first space after the name, less the two leading
            // spaces: for "  -so " the space is at 5, giving 3 characters. With no space at all,
            // npos - 2 is still a huge count and substr stops at the end of the line.
            entry.option = line.substr(2, line.find(' ', 2) - 2);
            // The spaces around the dashes keep hyphens inside option names from matching. The
            // match begins at the space, so the position is moved on by one below: 15 becomes 16
            // for the -log line.
            entry.dashes = line.find(" -- ", 2);
            EXPECT_NE(entry.dashes, std::string::npos) << line;
            // Without this guard npos + 1 would wrap to 0 and look like a real column.
            if (entry.dashes != std::string::npos) ++entry.dashes;
            sections.back().lines.push_back(entry);
        } else {
            // Empty lines were dealt with above, so line[0] exists. A wrongly indented line is
            // reported and still opens a section, which also upsets the heading count.
            EXPECT_NE(line[0], ' ') << "unexpected line: " << line;
            // previousEmpty still describes the line before the heading at this point; it must not
            // be cleared until the section has stored it.
            sections.push_back({line, previousEmpty, {}});
        }
        previousEmpty = false;
    }
    return sections;
}

TEST(UsageText, StartsWithUsageLineAndExactGeneralOptions) {
    const std::string text = usageText();
    // The expected piece runs on into the next heading, so an extra general option, a second empty
    // line or a changed column fails, and not just a changed word.
    EXPECT_EQ(text.rfind(kUsagePrefix +
                             "General Options:\n"
                             "  -log file.log -- output log file (default: tarnwick.log)\n"
                             "  -so           -- suppress output to screen\n"
                             "  -seed         -- random number generator seed\n"
                             "  -threads n    -- run on n threads, 0 for every core; results do not change (default: 1)\n"
                             "\n"
                             "Input Data Options:\n",
                         0),
              0u);
}

TEST(UsageText, QuotedLinesAppearVerbatim) {
    const std::string text = usageText();
    // The run of spaces before the marker and the line end are part of each match, so neither the
    // padding nor the end of the description can change unnoticed.
    for (const char* quoted : {
             "  -input-data                          -- do a task to input data\n",
             "  -input-data-ids n                    -- the number of ID columns in each data file (default: 2)\n",
             "  -output-priors-file priors.dat      -- output the priors to file priors.dat (default: priors.dat)\n",
         }) {
        EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
    }
}

TEST(UsageText, SectionsInOrderSeparatedByEmptyLines) {
    const std::string text = usageText();
    const std::vector<Section> sections = parseSections(text);
    // This has to stop the test, because the loop uses the index of a parsed section to read
    // kHeadings.
    ASSERT_EQ(sections.size(), kHeadings.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        EXPECT_EQ(sections[i].heading, kHeadings[i]);
        EXPECT_FALSE(sections[i].lines.empty()) << kHeadings[i];
        // Only the simulation section follows its predecessor without a gap.
        const bool joined = kHeadings[i] == "Simulate Network Data Options";
        // Comparing for equality works both ways: a missing gap fails for the other sections, and
        // an added gap fails for the simulation section.
        EXPECT_EQ(sections[i].blankBefore, !joined) << kHeadings[i];
    }
    EXPECT_NE(text.find("  -calculate-recall-precision-file"), std::string::npos);
    // These two searches state the missing gap on the raw text, independent of parseSections: the
    // heading starts a line, but no empty line stands before it.
    EXPECT_NE(text.find("\nSimulate Network Data Options\n"), std::string::npos);
    EXPECT_EQ(text.find("\n\nSimulate Network Data Options\n"), std::string::npos);
    // The last section is closed by an empty line too.
    ASSERT_GE(text.size(), 2u);
    // The first line end closes the last option line and the second is the empty line. The size
    // check above keeps the unsigned subtraction from wrapping.
    EXPECT_EQ(text.substr(text.size() - 2), "\n\n");
    EXPECT_NE(text.substr(text.size() - 3), "\n\n\n");
}

TEST(UsageText, EveryListedOptionOnceAndNoUnlistedOption) {
    const std::string text = usageText();
    std::map<std::string, int> seen;
    for (const Section& section : parseSections(text))
        for (const OptionLine& line : section.lines) ++seen[line.option];

    std::set<std::string> accepted(kAcceptedOptions.begin(), kAcceptedOptions.end());
    for (const std::string& option : kAcceptedOptions) {
        if (kUnlistedOptions.count(option)) {
            // count leaves the map alone, whereas seen[option] would add an entry for an option
            // that is not there.
            EXPECT_EQ(seen.count(option), 0u) << option;
            // This searches descriptions and longer names too, so an unlisted name may not even be
            // the beginning of a listed one. "-input-network-file2" is fine beside the unlisted
            // "-input-network-file1".
            EXPECT_EQ(text.find(option), std::string::npos) << option << " named somewhere in the text";
        } else {
            // A missing option is inserted with count 0 and fails here. It comes from
            // kAcceptedOptions, so the loop below does not report it a second time as unknown.
            EXPECT_EQ(seen[option], 1) << option;
        }
    }
    // The opposite direction: a name in the help that the accepted list lacks, such as a misspelt
    // one.
    for (const auto& [option, count] : seen) EXPECT_TRUE(accepted.count(option)) << "unknown option " << option;
}

TEST(UsageText, OptionsListedUnderTheirOwnSection) {
    // Each section's options belong to one group (the general section aside).
    const std::map<std::string, std::vector<std::string>> groups = {
        {"Input Data Options:", {"-input-data"}},
        {"Input Network Options:", {"-input-network"}},
        {"Calculate Posterior Options", {"-calc-posterior"}},
        {"Calculate Network Score Options", {"-calc-network-score"}},
        {"Search Models Options", {"-search-models"}},
        {"Average Networks Options", {"-average-networks"}},
        {"Impute Network Data Options", {"-impute-network-data"}},
        {"Estimate Recall and Precision Before and After Data Imputation Options",
         {"-impute-estimate-recall-precision"}},
        {"Calculate Recall and Precision", {"-calculate-recall-precision"}},
        {"Simulate Network Data Options", {"-simulate-network-data"}},
        {"Markov Blanket Options", {"-markov-blanket"}},
        {"Output Network Options", {"-output-network"}},
        {"Output Priors Options", {"-output-priors"}},
        {"Output Posteriors Options", {"-output-posteriors"}},
    };
    for (const Section& section : parseSections(usageText())) {
        auto group = groups.find(section.heading);
        // The general options share no prefix and have no entry in the table. Any other heading
        // missing from it would be passed over here too, and is left to the test of the heading
        // order.
        if (group == groups.end()) continue;
        const std::string& task = group->second.front();
        ASSERT_FALSE(section.lines.empty());
        EXPECT_EQ(section.lines.front().option, task) << "the task option comes first";
        // The added "-" makes the prefix end at a whole word: under "-input-data", the option
        // "-input-data-ids" belongs, while a name like "-input-database" would not.
        for (const OptionLine& line : section.lines)
            EXPECT_TRUE(line.option == task || line.option.rfind(task + "-", 0) == 0)
                << line.option << " under " << section.heading;
    }
}

TEST(UsageText, DescriptionsStartAtOneColumnPerSection) {
    for (const Section& section : parseSections(usageText())) {
        ASSERT_FALSE(section.lines.empty()) << section.heading;
        // The first line sets the column for its section alone, since sections with longer names
        // and arguments need more room.
        const std::size_t column = section.lines.front().dashes;
        for (const OptionLine& line : section.lines) {
            EXPECT_EQ(line.dashes, column) << section.heading << ": " << line.text;
            // A description follows the marker.
            EXPECT_GT(line.text.size(), line.dashes + 3) << line.text;
        }
    }
}

TEST(UsageText, DefaultsStatedForOptionsWithDefaults) {
    // Defaults of the task options, as the option reader sets them.
    const std::map<std::string, std::string> defaults = {
        {"-input-data-name", "(default: Task-n)"},
        {"-input-data-discrete-missing-value", "(default: NA)"},
        {"-input-data-factor-missing-value", "(default: NA)"},
        {"-input-network-type", "(default: bnlearn)"},
        {"-input-network-score", "(default: BIC)"},
        {"-input-network-imaginary-sample-size", "(default: 10)"},
        {"-search-models-random-restarts", "(default: 0)"},
        {"-average-networks-bootstraps", "(default: 100)"},
        {"-average-networks-network-name", "(default: the previous network)"},
        {"-simulate-network-data-no-sims", "(default: 100)"},
        {"-simulate-network-data-imaginary-sample-size", "(default: 10)"},
        {"-simulate-network-data-score", "(default: BIC)"},
        {"-simulate-network-data-score-fix", "(default: none)"},
        {"-impute-estimate-recall-precision-iterations", "(default: 1)"},
        {"-output-network-file", "network.dat"},
        {"-output-posteriors-file", "(default: posteriors.dat)"},
    };
    std::map<std::string, std::string> lineOf;
    for (const Section& section : parseSections(usageText()))
        for (const OptionLine& line : section.lines) lineOf[line.option] = line.text;
    for (const auto& [option, text] : defaults) {
        // Without this stop, lineOf[option] would insert an empty line for a missing option and
        // the failure message would show nothing useful.
        ASSERT_TRUE(lineOf.count(option)) << option;
        const std::string& line = lineOf[option];
        // The search begins at the marker, so a value in the argument part does not count:
        // "network.dat" must be named in the description, not just after "-output-network-file".
        // With no marker the start is npos, nothing is found and the check fails.
        EXPECT_NE(line.find(text, line.find("-- ")), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace tarnwick
