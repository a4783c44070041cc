// The all-networks enumeration: the walk over the free node pairs, the lines
// of the all-scores file, the choice of the best network and the white-list
// checks, on small in-process networks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "frame/output.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "support/fatal_check.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/calculate_network_score_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;
using testing::readFile;
using testing::ScratchDir;

constexpr double kTwoPi = 6.28318530718;   // the constant of the Gaussian score
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Line {
    unsigned number = 0;
    std::string score;   // as written
    std::string structure;
};

// Splits every line of an all-scores file into "<n> <score> <structure>".
std::vector<Line> readLines(const std::string& path) {
    std::vector<Line> lines;
    std::string text = readFile(path);
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "last line without line end";
    std::istringstream in(text);
    std::string row;
    while (std::getline(in, row)) {
        size_t first = row.find(' ');
        size_t second = first == std::string::npos ? first : row.find(' ', first + 1);
        EXPECT_NE(second, std::string::npos) << row;
        if (second == std::string::npos) continue;
        Line line;
        line.number = static_cast<unsigned>(std::stoul(row.substr(0, first)));
        line.score = row.substr(first + 1, second - first - 1);
        line.structure = row.substr(second + 1);
        lines.push_back(line);
    }
    return lines;
}

// A score written with six significant digits agrees with the exact value.
void expectWrittenScore(const std::string& written, double expected) {
    EXPECT_NEAR(std::stod(written), expected, 1e-5 * std::fabs(expected)) << written;
}

std::vector<std::string> structures(const std::vector<Line>& lines) {
    std::vector<std::string> s;
    for (const Line& l : lines) s.push_back(l.structure);
    return s;
}

// A bnlearn network over a small store, walked into a scratch file.
struct Walk {
    Walk() : network(&context.allNodeData(), ScoreType::LogLike, ScoreFix::None) { quietProcess(); }
    AllNodeData& store() { return context.allNodeData(); }
    void build() {
        for (const auto& [name, number] : store().numbersByName()) network.addNode(name);
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
    }
    unsigned run(const std::string& file = "all.txt") {
        return calculateAllNetworkScores(network, dir.file(file), best, bestStructure);
    }
    std::vector<Line> lines(const std::string& file = "all.txt") { return readLines(dir.file(file)); }

    TaskContext context;
    NetworkBNLearn network;
    ScratchDir dir;
    double best = 0;
    std::string bestStructure;
};

// Two continuous variables over four individuals:
//   a: 1 2 3 4   (mean 2.5, sum of squares 5)
//   b: 1 3 2 4   (mean 2.5, sum of squares 5), cross products about the means 4.
// Alone, each has variance 5 / 3 and log-likelihood
//   S0 = -5 / (2 * 5/3) - (4/2) ln(2 pi 5/3) = -1.5 - 2 ln(2 pi 5/3).
// Either one on the other: slope 4/5, residual sum of squares 5 - 16/5 = 1.8 on
// 4 - 2 = 2 degrees of freedom, variance 0.9, log-likelihood
//   S1 = -1.8 / (2 * 0.9) - 2 ln(2 pi 0.9) = -1 - 2 ln(2 pi 0.9).
TEST(Enumeration, TwoContinuousNodesGiveThreeNetworks) {
    Walk w;
    addCts(w.store(), "a", {1, 2, 3, 4});
    addCts(w.store(), "b", {1, 3, 2, 4});
    w.build();
    const double s0 = -1.5 - 2 * std::log(kTwoPi * 5.0 / 3);
    const double s1 = -1.0 - 2 * std::log(kTwoPi * 0.9);

    EXPECT_EQ(w.run(), 3u);
    std::vector<Line> lines = w.lines();
    ASSERT_EQ(lines.size(), 3u);
    const std::pair<const char*, double> expected[] = {{"[a][b]", 2 * s0}, {"[a][b|a]", s0 + s1}, {"[b][a|b]", s0 + s1}};
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].number, i + 1);
        EXPECT_EQ(lines[i].structure, expected[i].first);
        expectWrittenScore(lines[i].score, expected[i].second);
    }
    // The two one-edge networks are equivalent and tie up to rounding.
    EXPECT_NEAR(w.best, s0 + s1, 1e-9);
    EXPECT_TRUE(w.bestStructure == "[a][b|a]" || w.bestStructure == "[b][a|b]") << w.bestStructure;
    // The network is left as the last one visited.
    EXPECT_TRUE(w.network.hasEdge(2, 1));
    EXPECT_FALSE(w.network.hasEdge(1, 2));
}

// A discrete and a continuous variable: only discrete -> continuous edges are
// allowed, so the walk visits two networks whichever of them has the lower id.
TEST(Enumeration, TypesAllowingOneDirection) {
    struct Case {
        bool discreteFirst;
        std::vector<std::string> structures;
    };
    const Case cases[] = {
        {true, {"[a][b]", "[a][b|a]"}},    // a discrete: a -> b only (state 3 skipped)
        {false, {"[a][b]", "[b][a|b]"}},   // b discrete: b -> a only (state 2 skipped)
    };
    for (const Case& c : cases) {
        Walk w;
        if (c.discreteFirst) {
            addDiscrete(w.store(), "a", {"u", "u", "v", "v"});
            addCts(w.store(), "b", {1, 2, 8, 9});
        } else {
            addCts(w.store(), "a", {1, 2, 8, 9});
            addDiscrete(w.store(), "b", {"u", "u", "v", "v"});
        }
        w.build();
        EXPECT_EQ(w.run(), 2u) << c.discreteFirst;
        std::vector<Line> lines = w.lines();
        EXPECT_EQ(structures(lines), c.structures) << c.discreteFirst;
        for (const Line& l : lines) EXPECT_TRUE(std::isfinite(std::stod(l.score))) << l.score;
    }
}

void addThreeContinuous(Walk& w) {
    addCts(w.store(), "a", {1, 2, 3, 4, 5});
    addCts(w.store(), "b", {2, 1, 4, 3, 6});
    addCts(w.store(), "c", {1, 3, 2, 5, 4});
}

// With a -> b whitelisted only the pairs (a, c) and (b, c) are free: nine
// networks, one of them the loop a -> b -> c -> a, all holding a -> b.
TEST(Enumeration, OneWayWhitelistedEdgeIsInEveryNetwork) {
    Walk w;
    addThreeContinuous(w);
    w.network.constraints.whitelistEdges.insert({1, 2});
    w.build();
    EXPECT_EQ(w.run(), 8u);
    EXPECT_EQ(w.network.enumerationPairs, (std::vector<NodePair>{{1, 3}, {2, 3}}));
    std::vector<Line> lines = w.lines();
    ASSERT_EQ(lines.size(), 8u);
    std::set<std::string> distinct;
    for (const Line& l : lines) {
        EXPECT_NE(l.structure.find("[b|a"), std::string::npos) << l.structure;
        distinct.insert(l.structure);
    }
    EXPECT_EQ(distinct.size(), 8u);
}

// Whitelisted both ways, the pair starts with both edges (a loop, skipped) and
// then alternates between its directions: b -> a, then the walk is over.
TEST(Enumeration, TwoWayWhitelistedPairStartsAsALoop) {
    Walk w;
    addCts(w.store(), "a", {1, 2, 3, 4});
    addCts(w.store(), "b", {1, 3, 2, 4});
    w.network.constraints.whitelistEdges = {{1, 2}, {2, 1}};
    w.build();

    w.network.setFirstEnumeratedNetwork();
    EXPECT_TRUE(w.network.hasEdge(1, 2));
    EXPECT_TRUE(w.network.hasEdge(2, 1));
    EXPECT_TRUE(w.network.hasLoop());
    EXPECT_EQ(w.network.enumerationPairs, (std::vector<NodePair>{{1, 2}}));
    EXPECT_EQ(w.network.enumerationStates, (std::vector<unsigned>{2}));

    EXPECT_EQ(w.run(), 1u);
    std::vector<Line> lines = w.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].number, 1u);
    EXPECT_EQ(lines[0].structure, "[b][a|b]");
    EXPECT_EQ(w.bestStructure, "[b][a|b]");
}

// Three free continuous nodes: 27 combinations, of which the 25 directed
// acyclic graphs on three labelled nodes are written; a second walk over the
// same network (now holding the last one visited) writes the same lines.
TEST(Enumeration, WalkingTwiceWritesTheSameLines) {
    Walk w;
    addThreeContinuous(w);
    w.build();
    EXPECT_EQ(w.run("first.txt"), 25u);
    const double firstBest = w.best;
    const std::string firstStructure = w.bestStructure;
    EXPECT_EQ(w.run("second.txt"), 25u);
    EXPECT_EQ(readFile(w.dir.file("first.txt")), readFile(w.dir.file("second.txt")));
    EXPECT_EQ(w.best, firstBest);
    EXPECT_EQ(w.bestStructure, firstStructure);
    std::vector<Line> lines = w.lines("first.txt");
    ASSERT_EQ(lines.size(), 25u);
    std::set<std::string> distinct;
    for (unsigned i = 0; i < 25; ++i) {
        EXPECT_EQ(lines[i].number, i + 1);
        distinct.insert(lines[i].structure);
    }
    EXPECT_EQ(distinct.size(), 25u);
}

// A bnlearn network that records which node scores the walk recomputes.
class RecordingNetwork : public NetworkBNLearn {
public:
    using NetworkBNLearn::NetworkBNLearn;
    void recalculateNodeScore(unsigned nodeId) override {
        rescored.push_back(nodeId);
        NetworkBNLearn::recalculateNodeScore(nodeId);
    }
    std::vector<unsigned> rescored;
};

std::map<unsigned, std::set<unsigned>> parentSets(const Network& network) {
    std::map<unsigned, std::set<unsigned>> sets;
    for (const auto& [id, node] : network.nodes)
        for (const auto& [pid, parent] : node->parents) sets[id].insert(pid);
    return sets;
}

// Mixed kinds, so that every pair kind occurs: discrete -> discrete and
// continuous -> continuous both ways, discrete -> continuous one way, with
// the allowed direction both forwards and backwards in id order. Every step
// rescores exactly the nodes whose parents changed, in ascending id order,
// and the cached sum then equals a full rescoring of the network.
TEST(Enumeration, EachStepRescoresTheChangedNodesInIdOrder) {
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    // Three individuals in each configuration of d1 and d2, so that every
    // regression the walk fits has a positive residual variance.
    addDiscrete(store, "d1", {"p", "p", "p", "p", "p", "p", "q", "q", "q", "q", "q", "q"});   // id 1
    addCts(store, "x", {1.5, 2.0, 0.5, 4.0, 3.5, 2.5, 1.0, 3.0, 2.2, 0.8, 1.7, 2.9});        // id 2
    addDiscrete(store, "d2", {"r", "r", "r", "s", "s", "s", "r", "r", "r", "s", "s", "s"});   // id 3
    addCts(store, "y", {0.3, 1.1, 0.7, 2.9, 2.2, 1.0, 1.4, 0.2, 2.5, 1.9, 0.6, 3.3});        // id 4
    RecordingNetwork network(&store, ScoreType::BIC, ScoreFix::None);
    for (const char* n : {"d1", "x", "d2", "y"}) network.addNode(n);
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();

    network.setFirstEnumeratedNetwork();
    // (d1,x) and (d1,y): one way; (d1,d2) and (x,y): both; (x,d2): d2 -> x; (d2,y): one way.
    EXPECT_EQ(network.enumerationPairs, (std::vector<NodePair>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
    network.calculateSearchScore();
    unsigned visited = 1;
    bool more = true;
    while (true) {
        // No directed cycle can form: edges never lead from continuous to discrete nodes.
        EXPECT_FALSE(network.hasLoop());
        const double full = network.calculateScore();
        EXPECT_TRUE(std::isfinite(full)) << network.getStructureString(0);
        EXPECT_NEAR(network.sumNodeScores(), full, 1e-9) << network.getStructureString(0);
        auto before = parentSets(network);
        network.rescored.clear();
        setNextEnumeratedNetworkRescored(network, network, more);
        if (!more) break;
        ++visited;
        auto after = parentSets(network);
        std::vector<unsigned> changed;
        for (unsigned id = 1; id <= 4; ++id)
            if (before[id] != after[id]) changed.push_back(id);
        EXPECT_EQ(network.rescored, changed) << "step " << visited;
    }
    EXPECT_TRUE(network.rescored.empty());   // the last call changes nothing
    EXPECT_EQ(visited, 2u * 3 * 2 * 2 * 3 * 2);
}

// Scores chosen per structure, to check which network becomes the best.
class ScriptedNetwork : public NetworkBNLearn {
public:
    using NetworkBNLearn::NetworkBNLearn;
    double calculateSearchScore() override { return 0; }
    void recalculateNodeScore(unsigned) override {}
    double sumNodeScores() override { return scores.at(getStructureString(0)); }
    std::map<std::string, double> scores;
};

TEST(Enumeration, BestIsTheFirstFiniteScoreAndOnlyAStrictlyGreaterOneReplacesIt) {
    struct Case {
        const char* name;
        double none, ab, ba;   // scores of [a][b], [a][b|a], [b][a|b]
        std::string bestStructure;
        double best;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"equal best scores keep the first", -5, -3, -3, "[a][b|a]", -3, {"-5", "-3", "-3"}},
        {"a greater score replaces", -5, -3, -2, "[b][a|b]", -2, {"-5", "-3", "-2"}},
        {"the first finite score is best whatever came in", -kInf, -7, -9, "[a][b|a]", -7, {"-inf", "-7", "-9"}},
        {"non-finite scores are never best", -1, kNaN, kInf, "[a][b]", -1, {"-1", "nan", "inf"}},
        {"nothing finite leaves the outputs alone", kNaN, kNaN, kNaN, "unset", 100, {"nan", "nan", "nan"}},
    };
    for (const Case& c : cases) {
        quietProcess();
        TaskContext context;
        addCts(context.allNodeData(), "a", {1, 2});
        addCts(context.allNodeData(), "b", {2, 1});
        ScriptedNetwork network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None);
        network.addNode("a");
        network.addNode("b");
        network.setEdgeTypes({});
        network.scores = {{"[a][b]", c.none}, {"[a][b|a]", c.ab}, {"[b][a|b]", c.ba}};
        ScratchDir dir;
        double best = 100;   // what the caller held before; only a finite score replaces it
        std::string bestStructure = "unset";
        EXPECT_EQ(calculateAllNetworkScores(network, dir.file("all.txt"), best, bestStructure), 3u) << c.name;
        EXPECT_EQ(bestStructure, c.bestStructure) << c.name;
        EXPECT_EQ(best, c.best) << c.name;
        std::vector<Line> lines = readLines(dir.file("all.txt"));
        ASSERT_EQ(lines.size(), 3u) << c.name;
        for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(lines[i].score, c.written[i]) << c.name;
    }
}

TEST(Enumeration, WithoutFreePairsTheOnlyNetworkIsWritten) {
    Walk w;
    addCts(w.store(), "a", {1, 2, 3, 4});
    w.build();
    EXPECT_EQ(w.run(), 1u);
    std::vector<Line> lines = w.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].structure, "[a]");
    // One parentless node: -1.5 - 2 ln(2 pi 5/3), as in the two-node case.
    expectWrittenScore(lines[0].score, -1.5 - 2 * std::log(kTwoPi * 5.0 / 3));
    bool more = true;
    w.network.setNextEnumeratedNetwork(more);
    EXPECT_FALSE(more);
}

// A whitelisted edge that the constraints forbid stops the walk before the
// all-scores file is created.
TEST(EnumerationErrors, WhitelistedEdgeNotAllowed) {
    Walk w;
    addDiscrete(w.store(), "a", {"u", "v"});   // input 1
    addCts(w.store(), "b", {1, 2});            // input 2: b -> a is not an allowed type
    w.network.constraints.whitelistEdges.insert({2, 1});
    w.build();
    EXPECT_FATAL(w.run(),
                 "^Edge b --> a is not allowed, but the white edge list states otherwise!\n\n\n\n$");
    EXPECT_FALSE(w.dir.exists("all.txt"));
}

// Continuous -> discrete is refused even where the edge types would allow it;
// the arrow between the names goes to the normal channel, the rest to the
// error channel, and the log holds the whole message in order.
TEST(EnumerationErrors, WhitelistedContinuousToDiscreteEdge) {
    Walk w;
    addCts(w.store(), "x", {1, 2}, 1);
    addDiscrete(w.store(), "y", {"u", "v"}, 1);   // same input, so the type (1, 1) is allowed
    w.network.constraints.whitelistEdges.insert({1, 2});
    w.build();
    ASSERT_TRUE(w.network.canHaveEdge(1, 2));
    const std::string log = w.dir.file("run.log");
    EXPECT_FATAL(
        {
            processState().logFileName = log;
            w.run();
        },
        "^Edge x --> y is not allowed as it is discrete --> cts, but is stated in the list of white edges!\n\n\n\n$");
    EXPECT_EQ(readFile(log),
              "Edge x --> y is not allowed as it is discrete --> cts, but is stated in the list of white edges!\n\n\n\n");
    EXPECT_FALSE(w.dir.exists("all.txt"));
}

}  // namespace
}  // namespace tarnwick
