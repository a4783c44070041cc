// Reading a simulation parameter file (the bnlearn posteriors layout) back
// into a network: nodes, edges, levels and distributions, and the errors.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "analyses/simulation_parameter_file.hpp"
#include "data/all_node_data.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "support/fatal_check.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::ScratchDir;

// Four nodes of every kind: A discrete, G a discrete SNP with parent A whose
// probabilities are all 0 under a and sum to 2 under b, X continuous, Y a
// continuous SNP with the discrete parent A and the continuous parent X.
const char* const kMixedFile =
    "Posteriors:\n===========\n\n"
    "DISCRETE NODE: A\n  a: 0.25\n  b: 0.75\n\n"
    "DISCRETE SNP NODE: G\n DISCRETE PARENTS: A\n a:\n  0: 0\n  1: 0\n  2: 0\n b:\n  0: 0.5\n  1: 1\n  2: 0.5\n\n"
    "CONTINUOUS NODE: X\n  Intercept: 1.5\n  Coefficients: \n  Mean: 1.5\n  Variance: 4\n\n"
    "CONTINUOUS SNP NODE: Y\n DISCRETE PARENTS: A\n a:\n  Intercept: -1\n  Coefficients: X: 2 \n  Mean: 0\n"
    "  Variance: 0.25\n b:\n  Intercept: 3\n  Coefficients: X: -0.5 \n  Mean: 0\n  Variance: 1e-05\n\n";

// Gives a test its own empty store, network and scratch folder. The member order matters: network
// is built from a pointer to the store inside context, so context has to be declared before it,
// and being destroyed later it also outlives it.
struct Reading {
    Reading() : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) { testing::quietProcess(); }
    // Goes through a real file on disk, since the reader takes a path. The 7 is the data input
    // number that the nodes are later expected to report.
    void read(const std::string& text) {
        readSimulationParameterFile(dir.write("params.dat", text), network, 7);
    }
    // Looks the name up in the store first, because the network is asked by data number. An
    // unknown name is already fatal in getDataNumber.
    Node& node(const std::string& name) { return *network.getNode(context.allNodeData().getDataNumber(name)); }
    // A cast to a reference throws std::bad_cast when the node is of another kind, so a node built
    // as the wrong type fails the test instead of being misread.
    DiscreteBNLearnNode& discrete(const std::string& name) { return dynamic_cast<DiscreteBNLearnNode&>(node(name)); }
    CtsBNLearnNode& cts(const std::string& name) { return dynamic_cast<CtsBNLearnNode&>(node(name)); }
    ScratchDir dir;
    TaskContext context;
    NetworkBNLearn network;
};

// Follows one file through to the finished network: first the kind of each node, then numbering
// and edges, then the distributions of A, G, X and Y in turn.
TEST(SimulationParameterFile, MixedNetworkWithItsDistributions) {
    Reading r;
    r.read(kMixedFile);
    const AllNodeData& store = r.context.allNodeData();
    ASSERT_EQ(r.network.nodes.size(), 4u);
    struct Expected { const char* name; bool discrete; bool snp; };
    for (const Expected& e : {Expected{"A", true, false}, Expected{"G", true, true}, Expected{"X", false, false},
                              Expected{"Y", false, true}}) {
        Node& n = r.node(e.name);
        EXPECT_EQ(n.isDiscrete, e.discrete) << e.name;
        EXPECT_EQ(n.isSnp(), e.snp) << e.name;
        EXPECT_EQ(n.getDisplayName(), e.name);
        EXPECT_EQ(n.getDataInputNumber(), 7u);
        // The file describes distributions only, so the nodes exist without any data values.
        EXPECT_EQ(n.getNumberOfValues(), 0u);
    }
    // Numbers follow the order of the blocks in the file: A 1, G 2, X 3, Y 4.
    EXPECT_EQ(store.getDataNumber("A"), 1u);
    EXPECT_EQ(store.getDataNumber("Y"), 4u);
    // The string is not in file order: X, which has no parents, comes before G although its block
    // stands after it.
    EXPECT_EQ(r.network.getStructureString(300), "[A][X][G|A][Y|A:X]");

    DiscreteBNLearnNode& a = r.discrete("A");
    EXPECT_EQ(a.getLevelName(1), "a");
    EXPECT_EQ(a.getLevelName(2), "b");
    // The outer key is the parent configuration, 0 for a node without discrete parents, and the
    // inner key is the level code. The last level is left out, since its cumulative probability is
    // 1: only a at 0.25 is stored and b takes the rest.
    EXPECT_EQ(a.cumulativeProbabilities(), (std::map<unsigned, std::map<unsigned, double>>{{0, {{1, 0.25}}}}));

    DiscreteBNLearnNode& g = r.discrete("G");
    EXPECT_EQ(g.getNumberOfLevels(), 3u);
    // Codes start at 1 while the SNP levels are named from 0, so code 2 is the level called "1".
    EXPECT_EQ(g.getLevelName(2), "1");
    // One entry for each level of the parent A: key 1 for a, key 2 for b.
    ASSERT_EQ(g.cumulativeProbabilities().size(), 2u);
    // All zero: equal probabilities. Summing to 2: halved.
    EXPECT_DOUBLE_EQ(g.cumulativeProbabilities().at(1).at(1), 1.0 / 3);
    EXPECT_DOUBLE_EQ(g.cumulativeProbabilities().at(1).at(2), 2.0 / 3);
    // 0.5, 1, 0.5 halved gives 0.25, 0.5, 0.25, so the running sums are 0.25 and 0.75. Both are
    // exact in binary, which lets the maps be compared with plain equality, unlike the thirds
    // above.
    EXPECT_EQ(g.cumulativeProbabilities().at(2), (std::map<unsigned, double>{{1, 0.25}, {2, 0.75}}));

    // Without discrete parents a continuous node keeps its parameters under key 1, whereas a
    // discrete node such as A uses key 0.
    const RegressionParameters& x = *r.cts("X").parameters.at(1);
    EXPECT_EQ(x.intercept, 1.5);
    EXPECT_TRUE(x.coefficients.empty());
    EXPECT_EQ(x.variance, 4.0);
    // The file gives only the variance; the standard deviation is derived from it as sqrt(4) = 2.
    EXPECT_EQ(x.standardDeviation, 2.0);

    const auto& y = r.cts("Y").parameters;
    ASSERT_EQ(y.size(), 2u);
    // Coefficients are keyed by the data number of the parent, not by its name.
    const unsigned xId = store.getDataNumber("X");
    // The keys 1 and 2 are the codes of A's levels a and b, so the two blocks of Y must not be
    // swapped.
    EXPECT_EQ(y.at(1)->intercept, -1.0);
    EXPECT_EQ(y.at(1)->coefficients, (std::map<unsigned, double>{{xId, 2.0}}));
    EXPECT_EQ(y.at(1)->standardDeviation, 0.5);
    EXPECT_EQ(y.at(2)->intercept, 3.0);
    EXPECT_EQ(y.at(2)->coefficients, (std::map<unsigned, double>{{xId, -0.5}}));
    EXPECT_EQ(y.at(2)->variance, 1e-05);
    EXPECT_EQ(y.at(2)->standardDeviation, std::sqrt(1e-05));
}

TEST(SimulationParameterFile, WindowsLineEndsAndFactorLevelBlocks) {
    // A factor's indicator is written as "F(level)" with a FACTOR line, which
    // is passed over.
    Reading r;
    r.read("Posteriors:\r\n===========\r\n\r\nCONTINUOUS NODE: F(b)\r\n  FACTOR: b\r\n  Intercept: 0.4\r\n"
           "  Coefficients: \r\n  Mean: 0.4\r\n  Variance: 0.24\r\n\r\nCONTINUOUS NODE: Z\r\n  Intercept: 1\r\n"
           "  Coefficients: F(b): 3 \r\n  Mean: 2\r\n  Variance: 1\r\n\r\n");
    // The carriage return must not end up in a name, and the brackets belong to it: the
    // coefficient label "F(b)" has to match the node name whole for the edge to be found.
    EXPECT_EQ(r.network.getStructureString(300), "[F(b)][Z|F(b)]");
    EXPECT_EQ(r.cts("F(b)").parameters.at(1)->intercept, 0.4);
    // Z has a single parent, so the first entry of the map is its coefficient.
    EXPECT_EQ(r.cts("Z").parameters.at(1)->coefficients.begin()->second, 3.0);
}

TEST(SimulationParameterFile, BadFilesNameTheNodeAndTheProblem) {
    // The message may be the beginning of the fatal text only; the one for the unknown node W, for
    // instance, leaves out the hint that follows it.
    struct Case { const char* what; std::string text; const char* message; };
    // A valid parent block put in front of some cases, so that the parent is known and the error
    // comes from the second block.
    const std::string a = "DISCRETE NODE: A\n  a: 0.5\n  b: 0.5\n\n";
    // Similar faults are told apart by where they occur. A continuous block without a variance at
    // the end of the file fails when its parameters are set, but one followed by another node
    // fails as a parsing problem. The nan case is needed besides the negative one because a
    // comparison such as nan < 0 is false. In the label case, "a:b:" names two levels although A
    // is the only discrete parent.
    const Case cases[] = {
        {"negative probability", "DISCRETE NODE: A\n  a: -0.1\n  b: 1.1\n\n",
         "Problem with node A when parsing parameter file for simulating data!\n The probability of level a is -0.1"},
        {"probability not a number", "DISCRETE NODE: A\n  a: nan\n  b: 1\n\n",
         "Problem with node A when parsing parameter file for simulating data!\n The probability of level a is nan"},
        {"file ends inside a configuration",
         a + "DISCRETE NODE: B\n DISCRETE PARENTS: A\n a:\n  x: 1\n  y: 0\n b:\n  x: 1\n",
         "Problem with node B when parsing parameter file for simulating data!"},
        {"no levels", "DISCRETE NODE: A\n\n", "Problem with node A when parsing parameter file for simulating data!"},
        {"configuration left out",
         a + "DISCRETE NODE: B\n DISCRETE PARENTS: A\n a:\n  x: 1\n  y: 0\n\n",
         "Problem with node B when parsing parameter file for simulating data!\n Probabilities are missing"},
        {"label with two levels for one parent",
         a + "CONTINUOUS NODE: Y\n DISCRETE PARENTS: A\n a:b:\n  Intercept: 1\n  Coefficients: \n  Variance: 1\n",
         "Number of discrete parent levels do not match the number of discrete parents for node Y!"},
        {"unknown parent level", a + "CONTINUOUS NODE: Y\n DISCRETE PARENTS: A\n c:\n  Intercept: 1\n"
                                     "  Coefficients: \n  Variance: 1\n",
         "Level c not found for node A when parsing parameter file."},
        {"no coefficients line", "CONTINUOUS NODE: X\n  Intercept: 1\n",
         "Coefficients not found for continuous node X!"},
        {"no variance", "CONTINUOUS NODE: X\n  Intercept: 1\n  Coefficients: \n  Mean: 0\n",
         "Problem setting the parameters for continuous node X!"},
        {"negative variance", "CONTINUOUS NODE: X\n  Intercept: 1\n  Coefficients: \n  Mean: 0\n  Variance: -2\n",
         "Problem setting the parameters for continuous node X!\n The variance -2 is negative."},
        {"block runs into the next node",
         "CONTINUOUS NODE: X\n  Intercept: 1\n  Coefficients: \n\nCONTINUOUS NODE: Z\n  Intercept: 2\n"
         "  Coefficients: \n  Mean: 0\n  Variance: 1\n",
         "Problem with node X and setting parameters.\n\nProblem parsing parameter file for simulating data!"},
        {"intercept not a number", "CONTINUOUS NODE: X\n  Intercept: one\n  Coefficients: \n  Variance: 1\n",
         "Problem with node X and setting parameters.\n\nProblem parsing parameter file for simulating data!"},
        {"coefficient of an unknown node", "CONTINUOUS NODE: X\n  Intercept: 1\n  Coefficients: W: 2 \n  Variance: 1\n",
         "Attempt to find node data number of node data \"W\", but no such data exists!"},
    };
    // A new Reading for each case keeps nodes left by a failed read out of the next one; the names
    // A and X recur, and the store refuses a name it already has.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading r;
        EXPECT_FATAL(r.read(c.text), c.message);
    }
}

TEST(SimulationParameterFile, FileThatCannotBeReadOrNamesALoadedVariable) {
    Reading r;
    const std::string missing = r.dir.file("absent.dat");
    EXPECT_FATAL(readSimulationParameterFile(missing, r.network, 7), "Cannot read parameter file: " + missing + "!");
    // On Linux a directory can be opened as a stream but not read, so checking only that the file
    // opened would not catch this.
    EXPECT_FATAL(readSimulationParameterFile(r.dir.path().string(), r.network, 7), "Cannot read parameter file: ");
    // Nodes from the file are added to the store as new variables. An X that already holds data is
    // therefore a clash, and is not reused for the node.
    testing::addCts(r.context.allNodeData(), "X", {1, 2});
    EXPECT_FATAL(r.read("CONTINUOUS NODE: X\n  Intercept: 1\n  Coefficients: \n  Variance: 1\n"),
                 "Attempt to add variable \"X\" twice to the data set!");
}

}  // namespace
}  // namespace tarnwick
