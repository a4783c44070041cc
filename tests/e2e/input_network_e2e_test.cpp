// The input-network task from outside: the summary of every input form,
// the warnings, the constraint rules, the probability options and the
// failures, with standard output, standard error, the log and exit status.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Used in two ways: to build expected output, and by networkSummary to recognise and strip the end
// of a task's output.
const std::string kSep = "--------------------------------------------------\n";

// Continuous a, b, c (b missing for the second individual) from the input
// "cts", and discrete d, e from the input "dis".
void writeData(const ScratchDir& dir) {
    // The only NA is b of individual 2. That one gap sets the data counts expected of the networks
    // that contain b: individuals 1 and 3 are complete, individual 2 is not.
    dir.write("cts.dat", "ID1 ID2 a b c\n1 1 0.5 1 2\n2 2 1.5 NA 3\n3 3 2 3 4\n");
    dir.write("dis.dat", "ID1 ID2 d e\n1 1 x u\n2 2 y v\n3 3 x u\n");
}

// The task names cts and dis are also what the edge type options refer to, so renaming an input
// here breaks those cases. The two inputs are tasks 1 and 2, which makes an unnamed task after
// them "Task-3".
const std::vector<std::string> kLoadData = {
    "-seed", "3", "-input-data", "-input-data-name", "cts", "-input-data-file", "cts.dat", "-input-data-cts",
    "-input-data", "-input-data-name", "dis", "-input-data-file", "dis.dat", "-input-data-discrete"};

// Runs the two data inputs, then an input-network task named "net" with the options.
RunResult runNetwork(const ScratchDir& dir, const std::vector<std::string>& options) {
    // A copy, because the shared list must stay as it is for the next test.
    std::vector<std::string> args = kLoadData;
    // The name is fixed because networkSummary and kHeading look for "Task name: net". The case's
    // options come after it, so they belong to this network task.
    args.insert(args.end(), {"-input-network", "-input-network-name", "net"});
    args.insert(args.end(), options.begin(), options.end());
    return runTarnwick(args, dir);
}

// What the network task printed after its heading, without the closing separator.
std::string networkSummary(const std::string& out) {
    // The two lines are searched for as one string, so the heading of a data input, which has
    // another name, cannot match.
    const std::string heading = "Task name: net\nLoading network\n";
    size_t at = out.find(heading);
    // A failure comes back as text in angle brackets rather than as an exception. It can equal no
    // expected summary, so the caller's comparison fails and shows the output that was found.
    if (at == std::string::npos) return "<no network task in:\n" + out + ">";
    std::string rest = body(out);
    // Cuts away all that was printed up to and including the heading: the seed line and the two
    // data summaries. What is left starts with the first line of the network's own report, which
    // may be a warning.
    rest = rest.substr(rest.find(heading) + heading.size());
    // The size is tested first because the subtraction after it is unsigned: a rest shorter than
    // the separator would wrap round to a huge position, and compare would throw.
    if (rest.size() < kSep.size() || rest.compare(rest.size() - kSep.size(), kSep.size(), kSep) != 0)
        return "<no closing separator in:\n" + rest + ">";
    return rest.substr(0, rest.size() - kSep.size());
}

// A text with NUL bytes in it, whole.
template <size_t N>
std::string bytes(const char (&text)[N]) {
    // The length is passed because a string made from the pointer alone would end at the first
    // NUL. N counts the literal's own closing NUL, hence N - 1. For "a\nb\x00\x01\x02\xff\n", N is
    // 9 and the result has 8 bytes, where the pointer alone would give 3.
    return std::string(text, N - 1);
}

// A line with one name declares a node, a line with two names an edge from the first to the
// second. The nodes come first because an edge may only join nodes already declared. The edges
// make the chain d, a, b, c, and e stays alone.
const std::string kNetworkFile = "a\nb\nc\nd\ne\na b\nb c\nd a\n";
// a, b and c come from the continuous input, d and e from the discrete one.
const std::string kCounts = "Total number of nodes: 5 (Discrete: 2 | Factor: 0 | Continuous: 3)\n";
// A node is printed after its parents, not in file order: d and e have none and come first, then
// a, b and c along the chain. The form "[b|a]" means that a is the parent of b.
const std::string kChain = "Network Structure: [d][e][a|d][b|a][c|b]\n";
// An individual counts as complete only if every node has a value. Individual 2 lacks b, so 2 are
// complete and 1 is missing, also in the networks made of a and b alone.
const std::string kDataCounts = "Total data at each node: 2\nMissing data at each node: 1\n";

// `summary` holds only what networkSummary returns, so it has neither the heading nor the closing
// separator. The input-data tests have a type of the same name; the unnamed namespaces keep the
// two apart if both are linked into one program.
struct SummaryCase {
    const char* name;
    std::vector<std::string> options;
    std::string summary;
};

// Shows a failed case by its name in GoogleTest's output, where the default would be a dump of
// bytes.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class InputNetworkSummary : public ::testing::TestWithParam<SummaryCase> {};

// Each case gets the same set of files and differs in its options alone. A new case can use any of
// these files, but a change to one of them can touch several cases.
TEST_P(InputNetworkSummary, PrintsTheSummaryLines) {
    const SummaryCase& c = GetParam();
    ScratchDir dir;
    writeData(dir);
    dir.write("net.dat", kNetworkFile);
    // The block of c stands before those of its parent b and of a, so a parent may have its block
    // later in the string. The expected summary is still kChain, which shows that the printed
    // order does not follow the file.
    dir.write("s.dat", "[d][e][c|b][a|d][b|a]\n");
    // The ids neither start at 1 nor follow the order of the variables, so an edge resolved by row
    // instead of by id would give another network.
    dir.write("g-nodes.dat", "id name type fileno\n4 d d 2\n5 e d 2\n1 a c 1\n2 b c 1\n3 c c 1\n");
    // By the ids above, 4 to 1 is d to a, 1 to 2 is a to b, and 2 to 3 is b to c: the same chain
    // as in net.dat.
    dir.write("g-edges.dat", "from to chisq\n4 1 0.5\n1 2 1e-3\n2 3 7\n");
    // Adds the edge e to c to whatever was loaded. With s.dat the edges go from 3 to 4, and c is
    // printed with both parents as "[c|b:e]".
    dir.write("white.dat", "e\ne c\n");
    // Takes out b to c. Together with the white list, net.dat loses one edge and gains one: the
    // total stays 3, and c now hangs from e as "[c|e]".
    dir.write("black.dat", "b c\n");
    // x is no loaded variable. The text after the bars is not part of its name: the summary shows
    // "[x]" and counts it under "No data". The data counts are then replaced by a line saying that
    // such nodes exist.
    dir.write("nodata.dat", "a\nx|discrete|4\n");
    // A loop is reported in the summary but is not a failure, so this case too must end with
    // status 0.
    dir.write("loop.dat", "a\nb\na b\nb a\n");
    RunResult r = runNetwork(dir, c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    // The notes about a loop and about nodes with no data belong to standard output; standard
    // error stays empty on success.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(networkSummary(r.out), c.summary);
    // On success the log is an exact copy of standard output, from the banner to the last line.
    EXPECT_EQ(dir.read("tarnwick.log"), r.out);
}

// NodeAndEdgeList, File1AndImputedDataFlag, StructureFile and IgraphFiles describe one network, so
// all four end in the same counts and chain. In EdgeProbabilities the opposite direction gets the
// remainder: 0.3 for a to b leaves 0.7 for b to a, and 0.25 leaves 0.75. Giving probabilities
// without a score also selects BICprob. The deal cases print an imaginary sample size, 10 unless
// set, and no score type.
INSTANTIATE_TEST_SUITE_P(
    Forms, InputNetworkSummary,
    ::testing::Values(
        SummaryCase{"NodeAndEdgeList", {"-input-network-file", "net.dat"},
                    "Network file: net.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n" + kCounts +
                        "Total number of edges: 3\n" + kChain + kDataCounts},
        SummaryCase{"File1AndImputedDataFlag",
                    {"-input-network-file1", "net.dat", "-input-network-using-imputed-data"},
                    "Network file: net.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n" + kCounts +
                        "Total number of edges: 3\n" + kChain + kDataCounts},
        SummaryCase{"StructureFile", {"-input-network-file2", "s.dat"},
                    "Network file in bnlearn format: s.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n" + kCounts +
                        "Total number of edges: 3\n" + kChain + kDataCounts},
        SummaryCase{"IgraphFiles", {"-input-network-igraph-file-prefix", "g"},
                    "Network files in igraph format: g-nodes.dat and g-edges.dat\nNetwork type: bnlearn\n"
                    "Network score type: BIC\n" + kCounts + "Total number of edges: 3\n" + kChain + kDataCounts},
        SummaryCase{"EmptyNetwork", {"-input-network-empty"},
                    "Network set with no edges\nNetwork type: bnlearn\nNetwork score type: BIC\n" + kCounts +
                        "Total number of edges: 0\nNetwork Structure: [a][b][c][d][e]\n" + kDataCounts},
        SummaryCase{"DealNetwork", {"-input-network-file", "net.dat", "-input-network-type", "deal"},
                    "Network file: net.dat\nNetwork type: deal\n" + kCounts + "Total number of edges: 3\n" + kChain +
                        "Imaginary sample size: 10\n" + kDataCounts},
        SummaryCase{"DealImaginarySampleSize",
                    {"-input-network-type", "deal", "-input-network-file2", "s.dat",
                     "-input-network-imaginary-sample-size", "2.5"},
                    "Network file in bnlearn format: s.dat\nNetwork type: deal\n" + kCounts +
                        "Total number of edges: 3\n" + kChain + "Imaginary sample size: 2.5\n" + kDataCounts},
        SummaryCase{"ScoreAndScoreFix",
                    {"-input-network-file", "net.dat", "-input-network-score", "loglike", "-input-network-score-fix",
                     "average"},
                    "Network file: net.dat\nNetwork type: bnlearn\nNetwork score type: log likelihood\n"
                    "Network score fix: average\n" + kCounts + "Total number of edges: 3\n" + kChain + kDataCounts},
        SummaryCase{"EdgeTypesAndNodesWithoutParentsOrChildren",
                    {"-input-network-empty", "-input-network-blacklist-edge-type", "dis", "dis",
                     "-input-network-blacklist-edge-type", "cts", "cts", "-input-network-no-parents-node", "e",
                     "-input-network-no-parents-node", "d", "-input-network-no-children-node", "c",
                     "-input-network-score", "AIC"},
                    "Network set with no edges\nBlacklist edge types:\n  cts --> cts\n  dis --> dis\n"
                    "Nodes with no parents: d\ne\nNodes with no children: c\nNetwork type: bnlearn\n"
                    "Network score type: AIC\n" + kCounts +
                        "Total number of edges: 0\nNetwork Structure: [a][b][c][d][e]\n" + kDataCounts},
        SummaryCase{"EdgeProbabilities",
                    {"-input-network-empty", "-input-network-prob-edge", "a", "b", "0.3",
                     "-input-network-prob-edge-type", "dis", "cts", "0.25"},
                    "Network set with no edges\nNetwork type: bnlearn\nNetwork score type: BICprob\n"
                    "Probability of edge types:\n  cts --> dis: 0.75\n  dis --> cts: 0.25\n"
                    "Probability of edges:\n  a --> b: 0.3\n  b --> a: 0.7\n" + kCounts +
                        "Total number of edges: 0\nNetwork Structure: [a][b][c][d][e]\n" + kDataCounts},
        SummaryCase{"WhiteAndBlackLists",
                    {"-input-network-file", "net.dat", "-input-network-whitelist-file", "white.dat",
                     "-input-network-blacklist-file", "black.dat"},
                    "Network file: net.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n"
                    "Blacklist network file: black.dat\nWhitelist network file: white.dat\n" + kCounts +
                        "Total number of edges: 3\nNetwork Structure: [d][e][a|d][c|e][b|a]\n" + kDataCounts},
        // The structure file goes to the structure reader, the white list to the list reader.
        SummaryCase{"StructureFileAndWhiteList",
                    {"-input-network-file2", "s.dat", "-input-network-whitelist-file", "white.dat"},
                    "Network file in bnlearn format: s.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n"
                    "Whitelist network file: white.dat\n" + kCounts +
                        "Total number of edges: 4\nNetwork Structure: [d][e][a|d][b|a][c|b:e]\n" + kDataCounts},
        SummaryCase{"NodeWithoutData", {"-input-network-file", "nodata.dat"},
                    "Network file: nodata.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n"
                    "Total number of nodes: 2 (Discrete: 0 | Factor: 0 | Continuous: 1 | No data: 1)\n"
                    "Total number of edges: 0\nNetwork Structure: [a][x]\nThe network has nodes with no data\n"},
        SummaryCase{"Loop", {"-input-network-file", "loop.dat"},
                    "Network file: loop.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n"
                    "Total number of nodes: 2 (Discrete: 0 | Factor: 0 | Continuous: 2)\nTotal number of edges: 2\n"
                    "Network Structure: [a|b][b|a]\nThe network contains a loop!\n" + kDataCounts}),
    [](const ::testing::TestParamInfo<SummaryCase>& i) { return i.param.name; });

// Needs data of its own because writeData has no factor. No seed is passed here, which does no
// harm: networkSummary drops everything before the network's heading.
TEST(InputNetwork, FactorsCountOnceAndShowByName) {
    ScratchDir dir;
    // Every individual has a different level, so the three rows give three levels, and a factor is
    // coded with one indicator fewer than it has levels.
    dir.write("f.dat", "ID1 ID2 colour\n1 1 red\n2 2 blue\n3 3 green\n");
    dir.write("c.dat", "ID1 ID2 y\n1 1 0.5\n2 2 1\n3 3 2\n");
    dir.write("net.dat", "colour\ny\ncolour y\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "f.dat", "-input-data-factor", "-input-data", "-input-data-file",
                               "c.dat", "-input-data-cts", "-input-network", "-input-network-name", "net",
                               "-input-network-file", "net.dat"},
                              dir);
    // No cell is NA in either file, so all 3 individuals are complete and none is missing.
    ASSERT_EQ(r.status, 0) << r.err;
    // Three levels: two indicator variables, so the edge counts twice.
    EXPECT_EQ(networkSummary(r.out),
              "Network file: net.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n"
              "Total number of nodes: 2 (Discrete: 0 | Factor: 1 | Continuous: 1)\nTotal number of edges: 2\n"
              "Network Structure: [colour][y|colour]\nTotal data at each node: 3\nMissing data at each node: 0\n");
}

TEST(InputNetwork, RepeatedLinesGiveWarnings) {
    ScratchDir dir;
    writeData(dir);
    // The third line repeats node a and the last line repeats the edge. Between them, a line with
    // only a carriage return and a line with only spaces are passed over: they make no node and no
    // warning.
    dir.write("net.dat", "a\nb\na\n\r\n   \na b\na b\n");
    RunResult r = runNetwork(dir, {"-input-network-file", "net.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The warnings go to standard output and the status stays 0, so a repeat does not count as an
    // error.
    EXPECT_EQ(r.err, "");
    // The warnings arise while the file is read, so they stand before the first summary line. The
    // repeats are dropped: 2 nodes and 1 edge remain.
    EXPECT_EQ(networkSummary(r.out),
              "Warning: attempt to add node a twice!\nWarning: attempt to add edge a-->b twice!\n"
              "Network file: net.dat\nNetwork type: bnlearn\nNetwork score type: BIC\n"
              "Total number of nodes: 2 (Discrete: 0 | Factor: 0 | Continuous: 2)\nTotal number of edges: 1\n"
              "Network Structure: [a][b|a]\n" + kDataCounts);
    EXPECT_EQ(dir.read("tarnwick.log"), r.out);
}

TEST(InputNetwork, NamedNetworkAndLastLineWithoutLineEnd) {
    ScratchDir dir;
    writeData(dir);
    // Windows line ends, and a last line with no line end at all. A carriage return kept in the
    // node names would make them differ from the a and b of the edge, and the edge could not be
    // added.
    dir.write("net.dat", "a\r\nb\r\na b");
    std::vector<std::string> args = kLoadData;
    // The arguments are put together by hand because runNetwork always names the task. Without a
    // name, the third task of the run is called "Task-3".
    args.insert(args.end(), {"-input-network", "-input-network-file", "net.dat"});
    RunResult r = runTarnwick(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(kSep + "Task name: Task-3\nLoading network\nNetwork file: net.dat\n"), std::string::npos);
    // Finding this line proves that the unfinished last line was read: without it the structure
    // would be "[a][b]".
    EXPECT_NE(r.out.find("Network Structure: [a][b|a]\n"), std::string::npos);
}

// `err` must match exactly, while `outEnd` is only the end of standard output. An empty `outEnd`
// has a stronger meaning: nothing at all may have been printed.
struct FailureCase {
    const char* name;
    std::vector<std::string> options;
    std::string err;      // all of standard error
    bool logWritten;      // fatal errors write the log; immediate exits do not
    std::string outEnd;   // what standard output ends with
};

// Lets GoogleTest print a failing case by name; it must share the namespace of FailureCase to be
// found.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class InputNetworkFailure : public ::testing::TestWithParam<FailureCase> {};

// All input files are written for every case, so a case is defined by its options. Names such as
// none.dat, w.dat and the prefix "none" must stay unwritten, since their cases depend on the files
// being absent.
TEST_P(InputNetworkFailure, StopsWithItsMessage) {
    const FailureCase& c = GetParam();
    ScratchDir dir;
    writeData(dir);
    dir.write("net.dat", kNetworkFile);
    dir.write("s.dat", "[a][b|a]\n");
    dir.write("g-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
    dir.write("g-edges.dat", "from to chisq\n1 2 0.5\n");
    // Both nodes are declared properly, so the only thing wrong is the direction: a continuous
    // parent with a discrete child is refused.
    dir.write("cts-to-dis.dat", "a\nd\na d\n");
    // c is declared, but one line too late. The file is read in order, so at the second line the
    // edge has no c to go to.
    dir.write("edge-first.dat", "a\na c\nc\n");
    // The line is split at its first space, so the second name is " b" with a leading space. That
    // is why the expected message has two spaces after "and".
    dir.write("two-spaces.dat", "a\nb\na  b\n");
    // Given as white list and black list at once, to bring out the conflict over a node; the next
    // file does the same for an edge.
    dir.write("both-nodes.dat", "a\n");
    dir.write("both-edges.dat", "a b\n");
    // A name without data is accepted in a network file, as x is above, but in a white list it is
    // an error. a is known, so the message names zz.
    dir.write("unknown.dat", "a zz\n");
    dir.write("empty.dat", "");
    // Goes through bytes() because a plain literal would be cut at the NUL, and the file would
    // hold just a and b.
    dir.write("binary.dat", bytes("a\nb\x00\x01\x02\xff\n"));
    // Positions in these messages count from 1: "[a]" takes characters 1 to 3 and "[b]" 4 to 6, so
    // the repeated block starts at 7.
    dir.write("repeated.dat", "[a][b][a]");
    // Unlike in s.dat of the summary cases, where a parent's block comes later, a has no block
    // anywhere in the string.
    dir.write("parent-later.dat", "[b|a]");
    // Each half would be a proper structure, but the string must be a single word. Reading just
    // the first word would silently lose node b.
    dir.write("two-words.dat", "[a] [b|a]\n");
    // The last record has 3 of its 4 words. It is reported as a file cut short, rather than taken
    // as a node with a field missing.
    dir.write("cut-nodes.dat", "id name type fileno\n1 a c 1\n2 b c\n");
    dir.write("cutedge-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
    // The same for the edge file: the last record has a start but neither an end nor a third
    // value. Its node file is whole, so the edge file alone is at fault.
    dir.write("cutedge-edges.dat", "from to chisq\n1 2 0.5\n2 1\n");
    dir.write("headless-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
    // Without the header check, the first record would be taken for the header and its edge would
    // vanish without a message.
    dir.write("headless-edges.dat", "1 2 0.5\n");
    // The first bracket opens a block, and the second stands where a name must begin, hence
    // "character 2". The message quotes the first 300 characters and then "...", so a huge file
    // does not make a huge message.
    dir.write("brackets.dat", std::string(100000, '['));
    // Edges refer to nodes by id, so two nodes with id 1 would leave it open which one is meant.
    // The message names the newcomer b first, then a.
    dir.write("dup-id-nodes.dat", "id name type fileno\n1 a c 1\n1 b c 1\n");
    dir.write("dup-name-nodes.dat", "id name type fileno\n1 a c 1\n2 a c 1\n");
    // Has no matching edge file on purpose: the nodes load, and the failure must then name
    // lonely-edges.dat.
    dir.write("lonely-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
    // 1 is a known id and 9 is not, so the check of the second column is what fails.
    dir.write("bad-to-edges.dat", "from to chisq\n1 9 0\n");
    // Neither id exists. The message names 8, which shows that the parent is looked up before the
    // child.
    dir.write("bad-both-edges.dat", "from to chisq\n8 9 0\n");
    // The NUL sits inside a name, where C string handling would end the name early; the whole file
    // is refused instead.
    dir.write("bin-nodes.dat", bytes("id name type fileno\n1 a\x00 c 1\n"));
    dir.write("bad-to-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
    dir.write("bad-both-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
    // On some platforms a directory can be opened like a file and fails only when it is read. It
    // must give the same message as a missing file, not pass for an empty network.
    std::filesystem::create_directory(dir.path() / "folder");
    RunResult r = runNetwork(dir, c.options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    // Must come before the next line, and must be an ASSERT: if the output were shorter than the
    // expected end, the unsigned subtraction would wrap and substr would throw.
    ASSERT_GE(r.out.size(), c.outEnd.size());
    EXPECT_EQ(r.out.substr(r.out.size() - c.outEnd.size()), c.outEnd);
    // Every text ends with the empty string, so the comparison above proves nothing in this case,
    // and the whole output is compared instead.
    if (c.outEnd.empty()) {
        EXPECT_EQ(r.out, "") << "checked while the options are read, before the banner";
    }
    if (c.logWritten) {
        // The log holds standard output first and the error message after it. In the cases that
        // fail before the banner, it is therefore the message alone.
        EXPECT_EQ(dir.read("tarnwick.log"), r.out + r.err);
    } else {
        // The unknown igraph ids take this branch: they end the program at once, after the heading
        // was printed but without a log.
        EXPECT_FALSE(dir.exists("tarnwick.log"));
    }
}

// A case that ends with this failed before a single summary line was printed: a summary line after
// the heading would push it away from the end.
const std::string kHeading = "Task name: net\nLoading network\n";

// The exact line ends are part of each message, and they differ between messages, so copy them
// with care. "Deal" fails where "deal" works, so case matters. 1.5 and -0.1 fall outside 0 to 1,
// while "nan" is refused as not a number. With cts to cts forbidden, net.dat fails at a to b, its
// first edge of that type; d to a does not follow until later. An empty network file gets through
// the loading and fails after its zero counts are printed, so its output ends with them and not
// with the heading.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputNetworkFailure,
    ::testing::Values(
        // Option values checked while they are read: before the banner.
        FailureCase{"NetworkType", {"-input-network-type", "Deal"},
                    "\nNetwork type must be set to \"deal\" or \"bnlearn\"!\n\n", true, ""},
        FailureCase{"EdgeProbabilityAboveOne", {"-input-network-prob-edge", "a", "b", "1.5"},
                    "\nThe edge probability must be set to between 0 and 1!\n\n", true, ""},
        FailureCase{"EdgeTypeProbabilityBelowZero", {"-input-network-prob-edge-type", "cts", "dis", "-0.1"},
                    "\nThe edge probability must be set to between 0 and 1!\n\n", true, ""},
        FailureCase{"EdgeProbabilityNotANumber", {"-input-network-prob-edge", "a", "b", "nan"},
                    "\nThe value \"nan\" of option -input-network-prob-edge is not a number!\n\n", true, ""},
        // Settings checked when the task runs.
        FailureCase{"ProbabilitiesNeedBICprob",
                    {"-input-network-empty", "-input-network-prob-edge", "a", "b", "0.5", "-input-network-score", "BIC"},
                    "\nIf edge probabilities are used then the network score must be set to \"BICprob\", but you have "
                    "set it to BIC!\n\n\n",
                    true, kHeading},
        FailureCase{"BayesScore", {"-input-network-empty", "-input-network-score", "bayes"}, "\nBayes not done!\n\n",
                    true, kHeading},
        FailureCase{"UnknownScore", {"-input-network-empty", "-input-network-score", "BIC1"},
                    "\nNetwork score, BIC1, not recognized! (Can be: loglike, BIC, AIC, cost or BICprob)\n\n", true, kHeading},
        FailureCase{"UnknownScoreFix", {"-input-network-file", "net.dat", "-input-network-score-fix", "most"},
                    "\nNetwork score fix, most, not recognized! (Can be: none, average or skip)\n\n", true, kHeading},
        FailureCase{"EmptyAndNetworkFile", {"-input-network-empty", "-input-network-file", "net.dat"},
                    "\nYou may not specify a network to have no edges and set a network file!\n\n", true, kHeading},
        FailureCase{"NetworkAndStructureFile", {"-input-network-file", "net.dat", "-input-network-file2", "s.dat"},
                    "\nYou may not specify two input network files for the same network!\n\n", true, kHeading},
        FailureCase{"StructureFileAndIgraph",
                    {"-input-network-empty", "-input-network-file2", "s.dat", "-input-network-igraph-file-prefix", "g"},
                    "\nYou may not specify two input network files for the same network!\n\n", true, kHeading},
        FailureCase{"NoInput", {}, "\nYou must specify an input network file or declare a no-edge network!\n\n", true,
                    kHeading},
        FailureCase{"UnknownDataInput", {"-input-network-empty", "-input-network-blacklist-edge-type", "cts", "genes"},
                    "Cannot find data input with task name genes!\n\n\n", true, kHeading},
        // The empty network holds every node already: the structure file's
        // first node is a repeat.
        FailureCase{"EmptyAndStructureFile", {"-input-network-empty", "-input-network-file2", "s.dat"},
                    "\nNode a is repeated in the network file: its second block is at character 1 of the structure "
                    "string!\n\n", true, kHeading},

        // Edge constraints.
        FailureCase{"ContinuousToDiscrete", {"-input-network-file", "cts-to-dis.dat"},
                    "Edge a --> d is invalid!\n\n\n\n", true, kHeading},
        FailureCase{"BlacklistedEdgeType",
                    {"-input-network-file", "net.dat", "-input-network-blacklist-edge-type", "cts", "cts"},
                    "Edge a --> b is invalid!\n\n\n\n", true, kHeading},
        FailureCase{"NoParentsNodeWithAParent", {"-input-network-file", "net.dat", "-input-network-no-parents-node", "a"},
                    "Edge d --> a is invalid!\n\n\n\n", true, kHeading},
        FailureCase{"NodeInBothLists",
                    {"-input-network-file", "net.dat", "-input-network-whitelist-file", "both-nodes.dat",
                     "-input-network-blacklist-file", "both-nodes.dat"},
                    "Node a is in the whitelist AND the blacklist!\n\n\n", true, kHeading},
        FailureCase{"EdgeInBothLists",
                    {"-input-network-file", "net.dat", "-input-network-whitelist-file", "both-edges.dat",
                     "-input-network-blacklist-file", "both-edges.dat"},
                    "\nEdge a --> b is in the whitelist AND the blacklist!\n\n", true, kHeading},
        FailureCase{"UnknownNameInWhiteList",
                    {"-input-network-file", "net.dat", "-input-network-whitelist-file", "unknown.dat"},
                    "\nThe node zz on line 1 of whitelist file unknown.dat is not a loaded variable!\n\n",
                    true, kHeading},

        // Network files.
        FailureCase{"NetworkFileMissing", {"-input-network-file", "none.dat"},
                    "\nCannot read network file: none.dat!\n\n", true, kHeading},
        FailureCase{"NetworkFileIsADirectory", {"-input-network-file", "folder"},
                    "\nCannot read network file: folder!\n\n", true, kHeading},
        FailureCase{"WhiteListMissing", {"-input-network-file", "net.dat", "-input-network-whitelist-file", "w.dat"},
                    "\nCannot read network file: w.dat!\n\n", true, kHeading},
        FailureCase{"BlackListIsADirectory",
                    {"-input-network-file", "net.dat", "-input-network-blacklist-file", "folder"},
                    "\nCannot read network file: folder!\n\n", true, kHeading},
        FailureCase{"StructureFileMissing", {"-input-network-file2", "none.dat"},
                    "\nCannot read network file: none.dat!\n\n", true, kHeading},
        FailureCase{"EdgeBeforeItsNode", {"-input-network-file", "edge-first.dat"},
                    "\nCannot add edge between nodes: a and c!\n\n", true, kHeading},
        FailureCase{"TwoSpacesMakeTheSecondName", {"-input-network-file", "two-spaces.dat"},
                    "\nCannot add edge between nodes: a and  b!\n\n", true, kHeading},
        FailureCase{"EmptyNetworkFile", {"-input-network-file", "empty.dat"}, "\nThe network has no nodes!\n\n\n", true,
                    "Total number of nodes: 0 (Discrete: 0 | Factor: 0 | Continuous: 0)\nTotal number of edges: 0\n"
                    "Network Structure: \n"},
        FailureCase{"BinaryNetworkFile", {"-input-network-file", "binary.dat"},
                    "\nThe network file binary.dat is not a text file: it holds a NUL byte!\n\n", true, kHeading},
        FailureCase{"EmptyStructureFile", {"-input-network-file2", "empty.dat"},
                    "\nFailed to load a network with any nodes!\n Check that you have set the correct input format for "
                    "the network - should like this \"[A][B][C|A:B]\" for this network input option.\n\n",
                    true, kHeading},
        FailureCase{"OpenBracketsOnly", {"-input-network-file2", "brackets.dat"},
                    "\nThe structure string \"" + std::string(300, '[') + "...\" cannot be read: a block must start "
                    "with a node name at character 2!\n Check that you have set the correct input format for "
                    "the network - should like this \"[A][B][C|A:B]\" for this network input option.\n\n",
                    true, kHeading},
        FailureCase{"StructureFileOfTwoWords", {"-input-network-file2", "two-words.dat"},
                    "\nThe network file two-words.dat holds more than one word: a structure string has no spaces, "
                    "but \"[a]\" is followed by \"[b|a]\"!\n\n",
                    true, kHeading},
        FailureCase{"StructureRepeatedNode", {"-input-network-file2", "repeated.dat"},
                    "\nNode a is repeated in the network file: its second block is at character 7 of the structure "
                    "string!\n\n", true, kHeading},
        FailureCase{"StructureParentWithoutBlock", {"-input-network-file2", "parent-later.dat"},
                    "\nThe parent a of node b in the block at character 1 of the structure string \"[b|a]\" has no "
                    "block of its own!\n\n",
                    true, kHeading},
        FailureCase{"IgraphNodeRecordCutShort", {"-input-network-igraph-file-prefix", "cut"},
                    "\nThe igraph file cut-nodes.dat ends in the middle of a line: its last line has 3 words where a "
                    "line has 4!\n\n",
                    true, kHeading},
        FailureCase{"IgraphEdgeRecordCutShort", {"-input-network-igraph-file-prefix", "cutedge"},
                    "\nThe igraph file cutedge-edges.dat ends in the middle of a line: its last line has 2 words where "
                    "a line has 3!\n\n",
                    true, kHeading},
        FailureCase{"IgraphEdgeFileWithoutHeader", {"-input-network-igraph-file-prefix", "headless"},
                    "\nThe igraph file headless-edges.dat does not start with its header line \"from to chisq\"!\n\n",
                    true, kHeading},

        // igraph files: the reports split between the two channels.
        FailureCase{"IgraphNodeFileMissing", {"-input-network-igraph-file-prefix", "none"},
                    "\nCannot read network node file: none-nodes.dat!\n\n", true, kHeading},
        FailureCase{"IgraphEdgeFileMissing", {"-input-network-igraph-file-prefix", "lonely"},
                    "\nCannot read network edge file: lonely-edges.dat!\n\n", true, kHeading},
        // Whole messages on the error channel, so that -so leaves them whole.
        FailureCase{"IgraphRepeatedId", {"-input-network-igraph-file-prefix", "dup-id"},
                    "\nNode b and a have the same id 1 in the network node file dup-id-nodes.dat!\n\n", true, kHeading},
        FailureCase{"IgraphRepeatedName", {"-input-network-igraph-file-prefix", "dup-name"},
                    "\nNode a is repeated in the network node file dup-name-nodes.dat!\n\n", true, kHeading},
        FailureCase{"IgraphUnknownChildId", {"-input-network-igraph-file-prefix", "bad-to"},
                    "Node with id 9 not found in list of nodes!\n", false, kHeading},
        FailureCase{"IgraphUnknownIdsParentFirst", {"-input-network-igraph-file-prefix", "bad-both"},
                    "Node with id 8 not found in list of nodes!\n", false, kHeading},
        FailureCase{"IgraphBinaryNodeFile", {"-input-network-igraph-file-prefix", "bin"},
                    "\nThe network file bin-nodes.dat is not a text file: it holds a NUL byte!\n\n", true, kHeading}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return i.param.name; });

// A task that needs a network when none has been input builds the default
// network from every loaded variable and prints its summary first.
TEST(DefaultNetwork, BuiltFromTheDataWhenNoNetworkWasInput) {
    ScratchDir dir;
    writeData(dir);
    std::vector<std::string> args = kLoadData;
    // The two data inputs are followed directly by a task that needs a network, so that one has to
    // be made on the spot.
    args.insert(args.end(), {"-calc-network-score"});
    RunResult r = runTarnwick(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string heading = kSep + "Task name: Task-3\nCalculating network score\n";
    // The default network's report is nested in the score task: the task's heading, a separator,
    // the report, another separator, then the result under the network's name. The report has no
    // "Task name" line, because no task of its own loaded it. As one string, the search also
    // checks this order.
    EXPECT_NE(r.out.find(heading + kSep +
                         "Loading defaultNetwork network\nNetwork type: bnlearn\nNetwork score type: BIC\n" + kCounts +
                         "Total number of edges: 0\nNetwork Structure: [a][b][c][d][e]\n" + kDataCounts + kSep +
                         "Network: defaultNetwork\n"),
              std::string::npos)
        << r.out;
    // Compared before the second run, which uses the same directory and the same log name.
    EXPECT_EQ(dir.read("tarnwick.log"), r.out);

    // After an input network, that network is the previous one.
    dir.write("net.dat", kNetworkFile);
    std::vector<std::string> withNetwork = kLoadData;
    // The score task is not told which network to use, so it has to take the one loaded just
    // before it.
    withNetwork.insert(withNetwork.end(), {"-input-network", "-input-network-name", "net", "-input-network-file", "net.dat",
                                           "-calc-network-score"});
    RunResult named = runTarnwick(withNetwork, dir);
    ASSERT_EQ(named.status, 0) << named.err;
    // The name may appear nowhere in the output: building a default network as well, even one left
    // unused, would print its summary.
    EXPECT_EQ(named.out.find("defaultNetwork"), std::string::npos);
    EXPECT_NE(named.out.find("Network: net\n"), std::string::npos);
}

TEST(InputNetwork, LongLinesEndCleanly) {
    ScratchDir dir;
    writeData(dir);
    // Three million characters, far beyond any fixed line buffer, so a limit on the length of a
    // line would show as a cut name or a crash.
    const std::string longName(3000000, 'q');
    // a is declared and the long name is not, so the edge cannot be added. The message must carry
    // the name in full, unlike the quoted structure strings, which are cut.
    dir.write("long-edge.dat", "a\n" + longName + " a\n");
    RunResult edge = runNetwork(dir, {"-input-network-file", "long-edge.dat"});
    EXPECT_EQ(edge.status, 1);
    EXPECT_EQ(edge.err, "\nCannot add edge between nodes: " + longName + " and a!\n\n");

    // One long name is a node without data; the structure string is cut.
    dir.write("long-node.dat", longName + "\n");
    RunResult node = runNetwork(dir, {"-input-network-file", "long-node.dat"});
    // Only the start of the error text is shown on failure, because it may contain the long name.
    EXPECT_EQ(node.status, 0) << node.err.substr(0, 200);
    // The printed structure is cut after 300 characters: the opening bracket and 299 letters, then
    // "...". The closing bracket is lost in the cut. The next line must still follow, which shows
    // that the summary goes on to its end.
    EXPECT_NE(node.out.find("Network Structure: [" + std::string(299, 'q') + "...\nThe network has nodes with no data\n"),
              std::string::npos);
}

TEST(InputNetwork, GarbageStructureStringsEnd) {
    ScratchDir dir;
    writeData(dir);
    // Each block is read once; odd names are nodes without data.
    dir.write("dots.dat", "[...]");
    // The node's name is "..." itself. The structure has 5 characters, so the dots in the expected
    // output are the name and not the mark of a cut.
    RunResult dots = runNetwork(dir, {"-input-network-file2", "dots.dat"});
    EXPECT_EQ(dots.status, 0) << dots.err;
    EXPECT_NE(dots.out.find("Network Structure: [...]\nThe network has nodes with no data\n"), std::string::npos);

    std::string junk, bars;
    // Makes 300000 characters of junk and 200000 of bars, so a reader that went back to the start
    // for every block would take noticeably long.
    for (int i = 0; i < 50000; ++i) {
        junk += "]][[|:";
        bars += "[|:]";
    }
    dir.write("junk.dat", junk);
    RunResult stops = runNetwork(dir, {"-input-network-file2", "junk.dat"});
    EXPECT_EQ(stops.status, 1);
    // The text starts with "]" where "[" must stand, so the reader gives up at character 1. Only
    // this part of the message is searched for, since the message also quotes the start of the
    // string.
    EXPECT_NE(stops.err.find("cannot be read: a block must start with \"[\" at character 1!"), std::string::npos);
    dir.write("bars.dat", bars);
    RunResult nameless = runNetwork(dir, {"-input-network-file2", "bars.dat"});
    EXPECT_EQ(nameless.status, 1);
    // The opening bracket is right, but "|" follows where the name should be. So reading ends in
    // the first of the 50000 blocks, at character 2.
    EXPECT_NE(nameless.err.find("cannot be read: a block must start with a node name at character 2!"),
              std::string::npos);
}

TEST(InputNetwork, BinaryGarbageWithoutNulBytesNamesNoNodes) {
    ScratchDir dir;
    writeData(dir);
    std::string all;
    // Starts at 1 because a NUL byte would bring the "not a text file" message instead, and the
    // parsing of lines would not be reached.
    for (int i = 1; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Written twice so that a line runs across the join: after the first line feed (byte 10) come
    // bytes 11 to 255 and then 1 to 9. That line contains a space (32), so it is read as an edge,
    // between names that were not declared.
    dir.write("bytes.dat", all + all);
    RunResult r = runNetwork(dir, {"-input-network-file", "bytes.dat"});
    EXPECT_EQ(r.status, 1);
    // rfind with position 0 can match only at the start, so this tests how the message begins. The
    // rest holds raw bytes from the file, which is why it is not compared, and why a failure shows
    // just 80 characters.
    EXPECT_EQ(r.err.rfind("\nCannot add edge between nodes: ", 0), 0u) << r.err.substr(0, 80);
}

}  // namespace
}  // namespace tarnwick::testing
