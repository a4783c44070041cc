// The Markov blanket network of a node, and the task that builds and reports it.

#include <gtest/gtest.h>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/network_factory.hpp"
#include "network/graph_fixtures.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/calculate_markov_blanket_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::addFactor;
using testing::addVariables;
using testing::Edges;
using testing::makeNetwork;

// Builds small networks, asks makeMarkovBlanketNetwork for the blanket of one node and compares
// structure strings, since such a string shows both the nodes and the parents of each. A table
// covers plain graphs; single tests cover factors, constraints, nodes without data and names that
// cannot be found. The fixture at the end runs the task through announce, initialise, doTask and
// outputResults, then reads the log and the context. Networks are given a pointer to their store,
// so the store is declared before them and outlives them.
struct BlanketCase {
    const char* name;
    std::vector<std::string> variables;
    Edges edges;
    std::string node;
    std::string blanket;
};

// GoogleTest finds this function through the argument's namespace and prints the case name in
// messages instead of the raw bytes of the struct.
void PrintTo(const BlanketCase& c, std::ostream* os) { *os << c.name; }

class MarkovBlanketNetwork : public ::testing::TestWithParam<BlanketCase> {};

TEST_P(MarkovBlanketNetwork, HoldsParentsChildrenAndTheChildrensParents) {
    const BlanketCase& c = GetParam();
    AllNodeData store;
    addVariables(store, c.variables);
    auto source = makeNetwork(store, c.edges);
    // Kept to compare after the call: building a blanket must leave the source network as it was.
    const std::string before = source->getStructureString(0);
    auto blanket = makeMarkovBlanketNetwork(*source, c.node);
    EXPECT_EQ(blanket->getStructureString(0), c.blanket);
    EXPECT_EQ(source->getStructureString(0), before);
}

// In the first case the node is c: a and b are its parents, d its child, and e comes in as the
// other parent of d. f is only a child of d, so it drops out together with d -> f. The case names
// become test names, so they must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Networks, MarkovBlanketNetwork,
    ::testing::Values(
        BlanketCase{"ParentsChildAndSpouse",
                    {"a", "b", "c", "d", "e", "f"},
                    {{"a", "c"}, {"b", "c"}, {"c", "d"}, {"e", "d"}, {"d", "f"}},
                    "c",
                    "[a][b][e][c|a:b][d|c:e]"},
        BlanketCase{"LoneNode", {"a", "b", "c"}, {{"a", "b"}}, "c", "[c]"},
        BlanketCase{"OnlyChildren", {"a", "b", "c"}, {{"a", "b"}, {"a", "c"}}, "a", "[a][b|a][c|a]"},
        // h -> a (into a parent), a -> b (between parents) and g -> e (into a
        // spouse) are left out.
        BlanketCase{"NoEdgesIntoParentsOrSpouses",
                    {"a", "b", "c", "d", "e", "g", "h"},
                    {{"h", "a"}, {"a", "b"}, {"a", "c"}, {"b", "c"}, {"c", "d"}, {"e", "d"}, {"g", "e"}},
                    "c",
                    "[a][b][e][c|a:b][d|c:e]"},
        // A child that is a parent of another child is that child's spouse: d -> g stays.
        BlanketCase{"ChildOfAChild", {"c", "d", "g"}, {{"c", "d"}, {"c", "g"}, {"d", "g"}}, "c", "[c][d|c][g|c:d]"}),
    [](const ::testing::TestParamInfo<BlanketCase>& i) { return i.param.name; });

TEST(MarkovBlanketNetwork, FactorParentOrSpouseBringsItsLevelNodes) {
    {
        SCOPED_TRACE("factor parent");
        AllNodeData store;
        // The factor goes in first and takes ids 1 (F) and 2 (its level), which leaves 3 for c and
        // 4 for d. The checks below use these numbers.
        addFactor(store, "F");
        addVariables(store, {"c", "d"});
        auto source = makeNetwork(store, {{"F", "c"}, {"c", "d"}});
        auto blanket = makeMarkovBlanketNetwork(*source, "c");
        EXPECT_EQ(blanket->getStructureString(0), "[F][c|F]" "[d|c]");
        // Four nodes, though the string shows three: the level node is in the network but gets no
        // block of its own.
        EXPECT_EQ(blanket->nodes.size(), 4u);
        EXPECT_EQ(blanket->getNode(3)->parents.size(), 2u);   // F and its level "F x"
        EXPECT_TRUE(blanket->getNode(2)->isFactorLevel());
    }
    {
        SCOPED_TRACE("factor spouse");
        AllNodeData store;
        addFactor(store, "F");
        addVariables(store, {"c", "d"});
        // Here F has no edge to c and belongs to the blanket only because it shares the child d.
        auto source = makeNetwork(store, {{"F", "d"}, {"c", "d"}});
        auto blanket = makeMarkovBlanketNetwork(*source, "c");
        EXPECT_EQ(blanket->getStructureString(0), "[F][c][d|F:c]");
        EXPECT_EQ(blanket->nodes.size(), 4u);
        // d has three parents: F, its level node and c.
        EXPECT_EQ(blanket->getNode(4)->parents.size(), 3u);
    }
}

TEST(MarkovBlanketNetwork, IsAnUnconstrainedBNLearnNetworkWithTheSourceScore) {
    AllNodeData store;
    addVariables(store, {"a", "b"});
    auto source = makeNetwork(store, {{"a", "b"}}, ScoreType::AIC, ScoreFix::Skip);
    // Differs from the 10 expected of the blanket below, so the check shows that this setting does
    // not come over from the source, unlike the score type and the score fix.
    source->imaginarySampleSize = 12;
    source->constraints.whitelistEdges.insert({1, 2});
    source->constraints.noParentNodes.insert(1);
    auto blanket = makeMarkovBlanketNetwork(*source, "b");
    EXPECT_EQ(blanket->getNetworkType(), "bnlearn");
    EXPECT_EQ(blanket->scoreType, ScoreType::AIC);
    EXPECT_EQ(blanket->scoreFix, ScoreFix::Skip);
    EXPECT_EQ(blanket->imaginarySampleSize, 10.0);
    // The blanket still holds a -> b although no edge type is allowed, and that is why scoring it
    // stops below.
    EXPECT_TRUE(blanket->constraints.allowedEdgeTypes.empty());
    EXPECT_TRUE(blanket->constraints.whitelistEdges.empty());
    EXPECT_TRUE(blanket->constraints.noParentNodes.empty());

    // Without allowed edge types it cannot be scored.
    quietProcess();
    EXPECT_FATAL(blanket->calculateScore(), "Attempt to evaluate an invalid network!");
}

TEST(MarkovBlanketNetwork, NodesWithoutDataAreAllowed) {
    AllNodeData store;
    NetworkBNLearn source(&store, ScoreType::BIC, ScoreFix::None);
    // No data was loaded, so adding these nodes also registers their names in the store, with ids
    // 1 to 3 in this order.
    for (const char* spec : {"a|discrete|4", "b", "c"}) source.addNode(spec);
    source.setEdgeTypes({});
    source.addEdgeByName("a", "b");
    source.addEdgeByName("c", "b");
    auto blanket = makeMarkovBlanketNetwork(source, "a");
    EXPECT_EQ(blanket->getStructureString(0), "[a][c][b|a:c]");
    EXPECT_EQ(blanket->countNodesAndEdges().noData, 3u);
}

TEST(MarkovBlanketNetwork, UnknownNodesStop) {
    quietProcess();
    AllNodeData store;
    addVariables(store, {"a", "b"});
    auto source = std::make_unique<NetworkBNLearn>(&store, ScoreType::BIC, ScoreFix::None);
    // Only a joins the network. "zz" is unknown even to the store, while b is in the store but not
    // in the network, so the two calls stop at different lookups with different messages.
    source->addNode("a");
    EXPECT_FATAL(makeMarkovBlanketNetwork(*source, "zz"),
                 "Attempt to find node data number of node data \"zz\", but no such data exists!");
    EXPECT_FATAL(makeMarkovBlanketNetwork(*source, "b"),
                 "Attempt to get network node, \"b\", but no such node exists in the network!");
}

// ---- the task ----

class MarkovBlanketTask : public ::testing::Test {
protected:
    void SetUp() override {
        quietProcess();
        addVariables(context.allNodeData(), {"a", "b", "c", "d", "e", "f"});
        context.addNetwork("source", makeNetwork(context.allNodeData(),
                                                 {{"a", "c"}, {"b", "c"}, {"c", "d"}, {"e", "d"}, {"d", "f"}}));
        task.name = "mb";
        task.context = &context;
    }
    void run() {
        // Leaves only the text of this run in the buffer, so that a test can compare the whole
        // log.
        processState().logBuffer.clear();
        task.announce();
        task.initialise();
        task.doTask();
        task.outputResults();
    }

    // Declared before the task, which keeps a pointer to it: members are destroyed in reverse
    // order, so the context goes last.
    TaskContext context;
    CalculateMarkovBlanketTask task;
};

TEST_F(MarkovBlanketTask, RegistersTheBlanketUnderTheTaskNameAndReportsBoth) {
    // No network name is set, and the report shows that the task took "source", the one network
    // registered so far.
    task.nodeName = "c";
    run();
    EXPECT_EQ(processState().logBuffer,
              "Task name: mb\nCalculating Markov blanket\n"
              "Network: source\nNode: c\n"
              "Network structure: [a][b][e][c|a:b][d|c:e][f|d]\n"
              "Markov blanket network structure: [a][b][e][c|a:b][d|c:e]\n");
    EXPECT_EQ(context.getNetwork("mb"), task.blanketNetwork);
    std::string previous;
    // The blanket is now the previous network of the context, whose name comes back through the
    // argument.
    EXPECT_EQ(context.getPreviousNetwork(previous), task.blanketNetwork);
    EXPECT_EQ(previous, "mb");
}

TEST_F(MarkovBlanketTask, NamedNetworkIsUsed) {
    // A second, later network in which a has the parent f and no children. The blanket
    // [a][b][c|a:b] can only come from "source", where a and b share the child c.
    context.addNetwork("later", makeNetwork(context.allNodeData(), {{"f", "a"}}));
    task.networkName = "source";
    task.nodeName = "a";
    run();
    EXPECT_EQ(task.blanketNetwork->getStructureString(0), "[a][b][c|a:b]");
    EXPECT_NE(processState().logBuffer.find("Network: source\nNode: a\n"), std::string::npos);
}

TEST_F(MarkovBlanketTask, MissingNodeNameEndsAtOnce) {
    // The pattern is anchored at both ends, so the message must be this line and nothing more.
    EXPECT_FATAL(run(), "^A node must be chosen with option -markov-blanket-node-name!\n$");
}

TEST_F(MarkovBlanketTask, TaskNameOfARegisteredNetworkStops) {
    // SetUp has already registered a network under this name, so the blanket cannot be added under
    // it.
    task.name = "source";
    task.nodeName = "c";
    EXPECT_FATAL(run(), "Attempt to add network \"source\" twice!");
}

}  // namespace
}  // namespace tarnwick
