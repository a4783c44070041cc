// The input-network task in-process: list lines, score words, the edge
// probability checks, and what each reader puts into the network.

#include <gtest/gtest.h>

#include "frame/output.hpp"
#include "network/io/node_edge_list_reader.hpp"
#include "network/network_test_store.hpp"
#include "network/score_names.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/input_network_task.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;
using testing::TestStore;

// Checks the input-network task from its smallest step upwards: splitting one list line, turning
// score words into codes, completing the edge probabilities, then whole runs that build a network.
// The whole runs go through NetworkRun, which prepares a context with five variables; a test sets
// options on its task and run() initialises, executes and fetches the network from the context by
// the task's name. Constraints are compared by variable number, a to e being 1 to 5, and edge
// types by input number. Refusals are matched as patterns against the fatal message, and warnings
// are read from the shared log buffer.
TEST(ListLines, NamesSplitAtTheFirstWhiteSpace) {
    struct Case {
        std::string line;
        // Only one white-space character is used up by the split, so "a  b" leaves " b" as the
        // second name, and a second name may itself hold blanks, as "b c" does. White space at the
        // two ends of the line is dropped first.
        std::string first, second;
        // The names alone cannot tell a node from a self-edge: "a" and "a a" both give the pair a,
        // a, so isNode() has to be checked separately.
        bool node;
    };
    // A line of two equal names is an edge from a node to itself, not a node.
    const Case cases[] = {
        {"a", "a", "a", true},
        {"a b", "a", "b", false},
        {"a  b", "a", " b", false},
        {" \t a\tb c \r", "a", "b c", false},
        {"a\vb", "a", "b", false},
        {"x|discrete|4\r", "x|discrete|4", "x|discrete|4", true},
        {"a a", "a", "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ListLine line;
        ASSERT_TRUE(splitListLine(c.line, line));
        EXPECT_EQ(line.first, c.first);
        EXPECT_EQ(line.second, c.second);
        EXPECT_EQ(line.isNode(), c.node);
    }
    ListLine line;
    // An empty line and a line of nothing but white space return false, which is how a blank line
    // differs from a node line.
    EXPECT_FALSE(splitListLine("", line));
    EXPECT_FALSE(splitListLine(" \t\r\f\v", line));
}

TEST(ScoreNames, WordsAndCodes) {
    quietProcess();
    // The casts pin the numbers themselves, so reordering the enumerators fails here. They are not
    // consecutive: cost is 4, and no word in this test gives 3.
    EXPECT_EQ(static_cast<unsigned>(parseScoreType("loglike")), 0u);
    EXPECT_EQ(static_cast<unsigned>(parseScoreType("BIC")), 1u);
    EXPECT_EQ(static_cast<unsigned>(parseScoreType("AIC")), 2u);
    EXPECT_EQ(static_cast<unsigned>(parseScoreType("cost")), 4u);
    EXPECT_EQ(static_cast<unsigned>(parseScoreType("BICprob")), 5u);
    // This word has a message of its own instead of the list of valid words, and the anchors hold
    // the whole text. The next case shows that the words are case-sensitive.
    EXPECT_FATAL(parseScoreType("bayes"), "^\nBayes not done!\n\n$");
    EXPECT_FATAL(parseScoreType("bic"),
                 "Network score, bic, not recognized! \\(Can be: loglike, BIC, AIC, cost or BICprob\\)");
    // An empty word is accepted and means the same as "none".
    EXPECT_EQ(static_cast<int>(parseScoreFix("")), 0);
    EXPECT_EQ(static_cast<int>(parseScoreFix("none")), 0);
    EXPECT_EQ(static_cast<int>(parseScoreFix("average")), 1);
    EXPECT_EQ(static_cast<int>(parseScoreFix("skip")), 2);
    EXPECT_FATAL(parseScoreFix("Skip"),
                 "Network score fix, Skip, not recognized! \\(Can be: none, average or skip\\)");
}

TEST(EdgeProbabilityOptions, ReversePairsAndTheirSums) {
    quietProcess();
    InputNetworkTask task;
    task.scoreTypeName = "BICprob";
    // The first pair comes without its reverse and the other two are a complete pair summing to
    // exactly 1, so both the filling in and the upper limit of the sum are covered.
    task.edgeProbabilityOptions = {{{"a", "b"}, 0.25}, {{"c", "d"}, 0.5}, {{"d", "c"}, 0.5}};
    task.edgeTypeProbabilityOptions = {{{"one", "two"}, 1.0}};
    task.initialise();
    // initialise completes the option maps in place: a to b at 0.25 gains b to a at 1 - 0.25 =
    // 0.75, while c and d keep their given values. Below, a probability of 1 still gains a reverse
    // entry, of 0.
    EXPECT_EQ(task.edgeProbabilityOptions, (std::map<NamePair, double>{
                                               {{"a", "b"}, 0.25}, {{"b", "a"}, 0.75}, {{"c", "d"}, 0.5}, {{"d", "c"}, 0.5}}));
    EXPECT_EQ(task.edgeTypeProbabilityOptions,
              (std::map<NamePair, double>{{{"one", "two"}, 1.0}, {{"two", "one"}, 0.0}}));

    // p + (1 - p) is never above 1 in floating point, whatever p.
    InputNetworkTask many;
    many.scoreTypeName = "BICprob";
    for (int i = 0; i <= 1000; ++i) many.edgeProbabilityOptions[{std::to_string(i), "y"}] = i / 1000.0;
    many.initialise();
    // The 1001 pairs each gain a reverse, 2 x 1001 = 2002. Getting this far also shows that no
    // pair was refused for its sum.
    EXPECT_EQ(many.edgeProbabilityOptions.size(), 2002u);

    InputNetworkTask over;
    over.scoreTypeName = "BICprob";
    over.edgeProbabilityOptions = {{{"a", "b"}, 0.6}, {{"b", "a"}, 0.6}};
    EXPECT_FATAL(over.initialise(), "Edge probabilities between a and b sum to over 1!\n");
    // The a and b pair would still sum to 1.2 and could stop initialise itself, so it is cleared
    // before the edge types are tried.
    over.edgeProbabilityOptions.clear();
    over.edgeTypeProbabilityOptions = {{{"t1", "t2"}, 0.7}, {{"t2", "t1"}, 0.4}};
    EXPECT_FATAL(over.initialise(), "Edge type probabilities between t1 and t2 sum to over 1!\n");
    over.edgeTypeProbabilityOptions = {{{"t1", "t2"}, 1.5}};
    EXPECT_FATAL(over.initialise(), "Edge probabilites must be set between 0 and 1!\n");
    // Comparisons such as p < 0 and p > 1 are both false for NaN, so a range check written only
    // with those would let it through; it must be refused like 1.5.
    over.edgeTypeProbabilityOptions = {{{"t1", "t2"}, std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_FATAL(over.initialise(), "Edge probabilites must be set between 0 and 1!\n");

    InputNetworkTask wrongScore;
    wrongScore.scoreTypeName = "AIC";
    wrongScore.edgeTypeProbabilityOptions = {{{"t1", "t2"}, 0.5}};
    EXPECT_FATAL(wrongScore.initialise(),
                 "If edge probabilities are used then the network score must be set to \"BICprob\", but you have set it "
                 "to AIC!\n");
    wrongScore.edgeTypeProbabilityOptions.clear();
    wrongScore.initialise();   // no probabilities: any score will do
}

// A run's context with continuous a, b, c from input "cts" (1) and discrete
// d, e from input "dis" (2), and an input-network task on it.
struct NetworkRun {
    NetworkRun() {
        // The order of adding fixes the variable numbers that the tests compare: a, b, c become 1,
        // 2, 3 and d, e become 4, 5.
        for (const char* n : {"a", "b", "c"}) t.cts(n, 1);
        for (const char* n : {"d", "e"}) t.discrete(n, 2);
        // The inputs are registered in the order of the file numbers used above, so that "cts"
        // stands for 1 and "dis" for 2 when an edge type is named.
        t.context->registerDataInput("cts");
        t.context->registerDataInput("dis");
        task.name = "net";
        task.context = t.context.get();
    }
    // Options must be set before this call, because initialise completes and checks them before
    // doTask builds the network. The network returned belongs to the context, so the reference is
    // good only while this NetworkRun lives.
    Network& run() {
        task.initialise();
        task.doTask();
        return *t.context->getNetwork("net");
    }
    // Declared before the task so that it is destroyed after it: the task holds a plain pointer to
    // the context that t owns.
    TestStore t;
    ScratchDir dir;
    InputNetworkTask task;
};

TEST(InputNetwork, ListFileNetworkWithItsConstraints) {
    quietProcess();
    NetworkRun r;
    r.task.networkFile = r.dir.write("net.dat", "d\na\nb\nc\nd a\na b\nb c\n");
    r.task.whitelistFile = r.dir.write("white.dat", "e\ne c\n");
    r.task.blacklistFile = r.dir.write("black.dat", "b c\nc b\n");
    r.task.noChildNodeNames = {"c"};
    r.task.blacklistEdgeTypes = {{"dis", "dis"}};
    r.task.edgeProbabilityOptions = {{{"a", "b"}, 0.2}, {{"b", "a"}, 0.8}};
    r.task.edgeTypeProbabilityOptions = {{{"dis", "cts"}, 0.75}};
    r.task.scoreTypeName = "BICprob";
    r.task.imaginarySampleSize = 4;
    Network& net = r.run();
    EXPECT_EQ(r.task.network, &net);
    EXPECT_EQ(r.t.context->scoreCode, ScoreType::BICprob);
    EXPECT_EQ(net.scoreType, ScoreType::BICprob);
    // e comes in from the white list with its edge to c; b -> c is blacklisted.
    EXPECT_EQ(net.getStructureString(0), "[d][e][a|d][c|e][b|a]");
    // Only the line with a single name, "e", enters the node set; c, named just as the end of an
    // edge, does not. The edge e to c reads {5, 3}, parent first.
    EXPECT_EQ(net.constraints.whitelistNodes, (std::set<unsigned>{5}));
    EXPECT_EQ(net.constraints.whitelistEdges, (std::set<NodePair>{{5, 3}}));
    // A black-list line forbids one direction only, so both lines of the file are needed to keep b
    // and c apart.
    EXPECT_EQ(net.constraints.blacklistEdges, (std::set<NodePair>{{2, 3}, {3, 2}}));
    EXPECT_EQ(net.constraints.noChildNodes, (std::set<unsigned>{3}));
    // The blacklisted types are stored as their complement. Of the four ordered pairs of inputs,
    // {2, 2} is removed by the dis-dis option, and {1, 2}, continuous to discrete, is absent
    // without being named.
    EXPECT_EQ(net.constraints.allowedEdgeTypes, (std::set<NodePair>{{1, 1}, {2, 1}}));
    // The reverse pairs were added by the option reading or by initialise (a
    // name that is no node is refused, see the bad-input runs).
    EXPECT_EQ(net.constraints.edgeProbabilities, (std::map<NodePair, double>{{{1, 2}, 0.2}, {{2, 1}, 0.8}}));
    // The reverse type {1, 2} gets 1 - 0.75 = 0.25 even though it is not among the allowed edge
    // types.
    EXPECT_EQ(net.constraints.edgeTypeProbabilities, (std::map<NodePair, double>{{{2, 1}, 0.75}, {{1, 2}, 0.25}}));
    EXPECT_EQ(net.imaginarySampleSize, 4.0);
    // Two discrete nodes means d and e, so the counts are taken after the white list has brought e
    // in. The three edges are d to a, a to b and e to c.
    EXPECT_EQ(r.task.counts.discrete, 2u);
    EXPECT_EQ(r.task.counts.continuous, 3u);
    EXPECT_EQ(r.task.counts.edges, 3u);
}

TEST(InputNetwork, NetworkKindsAndScores) {
    quietProcess();
    {
        NetworkRun r;
        r.task.networkType = "deal";
        r.task.scoreTypeName = "AIC";
        r.task.scoreFixName = "skip";   // a deal network has no score fix
        r.task.structureFile = r.dir.write("s.dat", "[a][b|a]");
        Network& net = r.run();
        EXPECT_EQ(net.getNetworkType(), "deal");
        EXPECT_EQ(net.scoreType, ScoreType::AIC);
        // The "skip" asked for above is dropped without an error, whereas the bnlearn network in a
        // later block keeps it.
        EXPECT_EQ(net.getScoreFixName(), "none");
    }
    {
        NetworkRun r;
        r.task.scoreTypeName = "loglike";
        r.task.scoreFixName = "average";
        r.task.igraphPrefix = r.dir.file("g");
        // The reader adds "-nodes.dat" and "-edges.dat" to the prefix, so these names must start
        // with the same "g". The edges refer to the id column, which makes "1 2" the edge a to b.
        r.dir.write("g-nodes.dat", "id name type fileno\n1 a c 1\n2 b c 1\n");
        r.dir.write("g-edges.dat", "from to chisq\n1 2 0.5\n");
        Network& net = r.run();
        EXPECT_EQ(net.getNetworkType(), "bnlearn");
        EXPECT_EQ(net.scoreType, ScoreType::LogLike);
        EXPECT_EQ(net.scoreFix, ScoreFix::Average);
        EXPECT_EQ(net.getStructureString(0), "[a][b|a]");
    }
    {
        // An empty network over every variable takes the kind and the score
        // fix of the options, as a network from a file does.
        NetworkRun r;
        r.task.emptyNetwork = true;
        r.task.networkType = "deal";
        r.task.scoreTypeName = "cost";
        Network& net = r.run();
        EXPECT_EQ(net.getNetworkType(), "deal");
        EXPECT_EQ(net.scoreType, ScoreType::Cost);
        EXPECT_EQ(net.nodes.size(), 5u);
        EXPECT_EQ(net.countNodesAndEdges().edges, 0u);
        EXPECT_EQ(net.imaginarySampleSize, 10.0);   // the task's, not the 12 of a network from data
    }
    {
        NetworkRun r;
        r.task.emptyNetwork = true;
        r.task.scoreFixName = "skip";
        Network& net = r.run();
        EXPECT_EQ(net.getNetworkType(), "bnlearn");
        EXPECT_EQ(net.scoreFix, ScoreFix::Skip);
        EXPECT_EQ(net.nodes.size(), 5u);
    }
    {
        NetworkRun r;
        r.task.emptyNetwork = true;
        r.task.scoreFixName = "skp";
        // The score fix word is checked even when no network file is read.
        EXPECT_FATAL(r.run(), "Network score fix, skp, not recognized! \\(Can be: none, average or skip\\)");
    }
}

TEST(InputNetwork, ListFileWarningsGoToTheNormalChannel) {
    quietProcess();
    NetworkRun r;
    r.task.networkFile = r.dir.write("net.dat", "a\nb\na\n\n  \r\na b\na b\n");
    Network& net = r.run();
    EXPECT_EQ(net.nodes.size(), 2u);
    EXPECT_EQ(net.countNodesAndEdges().edges, 1u);
    // The whole buffer is compared, so a message about the blank lines would fail the test too.
    EXPECT_EQ(processState().logBuffer,
              "Warning: attempt to add node a twice!\nWarning: attempt to add edge a-->b twice!\n");
}

TEST(InputNetwork, ConstraintListNamesMustBeVariables) {
    quietProcess();
    NetworkRun r;
    r.task.networkFile = r.dir.write("net.dat", "a\n");
    r.task.whitelistFile = r.dir.write("white.dat", "a zz\n");
    EXPECT_FATAL(r.run(), "The node zz on line 1 of whitelist file .*white.dat is not a loaded variable!");
    NetworkRun s;
    s.task.networkFile = s.dir.write("net.dat", "a\n");
    // A lone name on a black-list line is refused by the look-up of its data number, with a
    // message that names neither file nor line, unlike the white-list edge above.
    s.task.blacklistFile = s.dir.write("black.dat", "q\n");
    EXPECT_FATAL(s.run(), "Attempt to find node data number of node data \"q\"");
}

// An edge from a node to itself, and a whitelist holding both directions of
// an edge, are loops: refused naming the lines.
TEST(InputNetwork, SelfLoopsAndTwoWayWhitelistsAreRefused) {
    quietProcess();
    NetworkRun selfLoop;
    selfLoop.task.networkFile = selfLoop.dir.write("net.dat", "a\nb\na a\n");
    EXPECT_FATAL(selfLoop.run(),
                 "The edge a --> a on line 3 of network file .*net.dat goes from a node to itself, which is a loop!");
    NetworkRun twoWay;
    twoWay.task.networkFile = twoWay.dir.write("net.dat", "a\nb\n");
    twoWay.task.whitelistFile = twoWay.dir.write("white.dat", "a b\n\nb a\n");
    EXPECT_FATAL(twoWay.run(), "The edge a --> b on line 1 and the edge b --> a on line 3 of whitelist file "
                               ".*white.dat whitelist both directions, which is a loop!");
    NetworkRun whiteSelf;
    whiteSelf.task.networkFile = whiteSelf.dir.write("net.dat", "a\nb\n");
    whiteSelf.task.whitelistFile = whiteSelf.dir.write("white.dat", "b b\n");
    EXPECT_FATAL(whiteSelf.run(), "The edge b --> b on line 1 of whitelist file .*white.dat goes from a node to itself");
}

TEST(InputNetwork, UnknownDataInputInEdgeTypes) {
    quietProcess();
    NetworkRun r;
    r.task.emptyNetwork = true;
    // Edge types are given by the task names of data inputs; one unknown name is enough to stop
    // the run, although "cts" is registered.
    r.task.blacklistEdgeTypes = {{"cts", "nope"}};
    EXPECT_FATAL(r.run(), "Cannot find data input with task name nope!");
}

}  // namespace
}  // namespace tarnwick
