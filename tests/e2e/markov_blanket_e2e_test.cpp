// The Markov blanket task from outside: a network read from a node and edge
// list file, the blanket's report, and the ways the task stops a run.

#include <gtest/gtest.h>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Runs the Markov blanket task through the program itself, with no data loaded, so the blanket
// must come from the edges alone. Each test writes its network files to its own scratch directory,
// starts the program there and checks the exit status against the text it left. The successful
// runs are compared by the end of the report, where the blanket task, given last, prints its
// block. The failing runs pin the error text and whether a log file was left behind.
const std::string kSep = "--------------------------------------------------\n";

// a -> c, b -> c, c -> d, e -> d, d -> f, over variables without data.
const std::string kNetworkFile = "a\nb\nc\nd\ne\nf\na c\nb c\nc d\ne d\nd f\n";

// The size test has to come first: with a longer end the unsigned subtraction would wrap, and
// compare would throw for a position past the text.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(MarkovBlanketRun, ReportsTheSourceAndTheBlanketNetwork) {
    ScratchDir dir;
    dir.write("net.dat", kNetworkFile);
    RunResult r = runTarnwick({"-input-network", "-input-network-file", "net.dat", "-markov-blanket",
                               "-markov-blanket-node-name", "c", "-markov-blanket-name", "mb", "-seed", "1"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The blanket of c is its parents a and b, its child d, and e as the other parent of d. Only
    // f, a grandchild, drops out.
    const std::string block = kSep +
                              "Task name: mb\nCalculating Markov blanket\n"
                              "Network: Task-1\nNode: c\n"
                              "Network structure: [a][b][e][c|a:b][d|c:e][f|d]\n"
                              "Markov blanket network structure: [a][b][e][c|a:b][d|c:e]\n" +
                              kSep;
    const std::string out = body(r.out);
    EXPECT_TRUE(endsWith(out, block)) << out;
    EXPECT_EQ(dir.read("tarnwick.log"), r.out);
}

TEST(MarkovBlanketRun, NetworkNameChoosesTheNetwork) {
    ScratchDir dir;
    dir.write("net.dat", kNetworkFile);
    // This network has no node d, so the expected report can only come from the network named
    // first.
    dir.write("other.dat", "c\nx\nc x\n");
    RunResult r = runTarnwick({"-input-network", "-input-network-file", "net.dat", "-input-network-name", "first",
                               "-input-network", "-input-network-file", "other.dat", "-markov-blanket",
                               "-markov-blanket-network-name", "first", "-markov-blanket-node-name", "d"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = body(r.out);
    // d: parents c and e, child f, which has no other parent.
    EXPECT_TRUE(endsWith(out, "Task name: Task-3\nCalculating Markov blanket\nNetwork: first\nNode: d\n"
                              "Network structure: [a][b][e][c|a:b][d|c:e][f|d]\n"
                              "Markov blanket network structure: [c][e][d|c:e][f|d]\n" +
                                  kSep))
        << out;
}

TEST(MarkovBlanketRun, MissingNodeNameEndsWithoutLog) {
    ScratchDir dir;
    dir.write("net.dat", kNetworkFile);
    RunResult r = runTarnwick({"-input-network", "-input-network-file", "net.dat", "-markov-blanket"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "A node must be chosen with option -markov-blanket-node-name!\n");
    // The heading is printed before the node name is checked, so it appears even in a failed run.
    EXPECT_TRUE(endsWith(r.out, "Task name: Task-2\nCalculating Markov blanket\n")) << r.out;
    EXPECT_FALSE(dir.exists("tarnwick.log"));
}

TEST(MarkovBlanketRun, NodeThatIsNoVariableIsFatal) {
    ScratchDir dir;
    dir.write("net.dat", kNetworkFile);
    RunResult r = runTarnwick(
        {"-input-network", "-input-network-file", "net.dat", "-markov-blanket", "-markov-blanket-node-name", "zz"}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "\nAttempt to find node data number of node data \"zz\", but no such data exists!\n"
              "Have you set too many ID columns or forgot to insert an ID column?\n"
              "Check that you have set the correct input format for the network.\n\n\n");
    // Unlike the missing option above, this failure is also written to the log, as its last text.
    EXPECT_TRUE(endsWith(dir.read("tarnwick.log"), r.err));
}

}  // namespace
}  // namespace tarnwick::testing
