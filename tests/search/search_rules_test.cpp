// The rules of the greedy search that no score pins down by itself: the
// gain tolerance, tie groups within 1e-8, restarts adopted only when they
// beat the best so far, and the edge counts of random restart networks.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "frame/random.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "search/greedy_search.hpp"
#include "search/incremental_strategy.hpp"
#include "search/restart_networks.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::quietProcess;
using testing::ScratchDir;

// Five continuous variables of twelve individuals, values without a pattern.
struct FiveVariables {
    FiveVariables() : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        quietProcess();
        AllNodeData& s = context.allNodeData();
        addCts(s, "a", {0.3, 1.2, -0.5, 2.2, 0.9, -1.1, 0.4, 1.8, -0.2, 0.7, 1.1, -0.9});
        addCts(s, "b", {1.1, 0.2, 0.9, -1.4, 2.1, 0.3, -0.6, 0.8, 1.5, -0.3, 0.2, 0.6});
        addCts(s, "c", {-0.7, 0.5, 1.3, 0.1, -1.2, 0.8, 1.9, -0.4, 0.6, 1.4, -0.8, 0.2});
        addCts(s, "d", {0.9, -0.3, 0.4, 1.6, 0.2, -1.5, 0.7, 1.1, -0.9, 0.3, 1.7, -0.1});
        addCts(s, "e", {2.1, 0.4, -0.8, 0.6, 1.3, 0.9, -0.2, 0.5, 1.8, -1.3, 0.1, 0.8});
        for (const char* n : {"a", "b", "c", "d", "e"}) network.addNode(n);
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
        network.prepareForSearch();
        network.beginSearch();
        score = network.calculateSearchScore();
    }
    ~FiveVariables() { network.endSearch(); }

    // The candidate table holds exactly these moves with these gains.
    void candidates(std::initializer_list<std::tuple<double, unsigned, unsigned>> moves) {
        strategy.candidates().clear();
        for (const auto& [gain, from, to] : moves) strategy.candidates().insert(gain, from, to);
    }

    TaskContext context;
    NetworkBNLearn network;
    IncrementalStrategy strategy{network};
    double score = 0;
};

// A gain must exceed 1e-8 to be taken: 5e-9 is not, 2e-8 is.
TEST(SearchRules, AGainMustExceedTheTolerance) {
    FiveVariables f;
    f.candidates({{5e-9, 3, 4}});
    const double before = f.score;
    EXPECT_FALSE(f.strategy.makeBestMove(f.score));
    EXPECT_FALSE(f.network.hasEdge(3, 4));
    EXPECT_EQ(f.score, before);

    f.candidates({{2e-8, 3, 4}});
    EXPECT_TRUE(f.strategy.makeBestMove(f.score));
    EXPECT_TRUE(f.network.hasEdge(3, 4));
    EXPECT_EQ(f.score, before + 2e-8);
}

// The tie group is every move within 1e-8 of the best gain, not only the
// moves of exactly equal gain; a move 2e-8 below is outside it. The group
// {(1,3), (3,4)} is drawn from with rand() mod 2; seed 6 draws 58, member 0.
// Exact ties would give (3,4); a group with (2,4) in it would give (2,4)
// (58 mod 3 = 1).
TEST(SearchRules, TiesAreMovesWithinTheToleranceOfTheBest) {
    FiveVariables f;
    f.candidates({{1.0, 3, 4}, {1.0 - 5e-9, 1, 3}, {1.0 - 2e-8, 2, 4}});
    seedRandom(6);
    ASSERT_TRUE(f.strategy.makeBestMove(f.score));
    EXPECT_TRUE(f.network.hasEdge(1, 3));
    EXPECT_FALSE(f.network.hasEdge(3, 4));
    EXPECT_FALSE(f.network.hasEdge(2, 4));
}

// Random restart networks hold between min and max edges, and exactly min
// when the two are equal.
TEST(SearchRules, RandomRestartNetworksKeepTheirEdgeCountRange) {
    FiveVariables f;
    NetworkBNLearn scratch(&f.context.allNodeData(), ScoreType::BIC, ScoreFix::None);
    makeSearchNetwork(scratch, f.network);
    seedRandom(23);
    std::vector<unsigned> seen(8, 0);
    for (int round = 0; round < 200; ++round) {
        makeRestartNetwork(scratch, f.network, 2, 5, false);
        const unsigned edges = scratch.countNodesAndEdges().edges;
        ASSERT_GE(edges, 2u);
        ASSERT_LE(edges, 5u);
        ++seen[edges];
        makeRestartNetwork(scratch, f.network, 3, 3, false);
        ASSERT_EQ(scratch.countNodesAndEdges().edges, 3u);
    }
    for (unsigned e = 2; e <= 5; ++e) EXPECT_GT(seen[e], 0u) << e << " edges never drawn";
}

// A restart replaces the best network only when it beats it: the final
// score is the best of the ends of the first search and of every restart,
// as the search path file lists them.
TEST(SearchRules, TheFinalScoreIsTheBestRestartEnd) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        FiveVariables f;
        std::string name;
        f.context.getPreviousNetwork(name);
        ScratchDir dir;
        SearchNetworkModelsTask task;
        task.context = &f.context;
        task.randomRestarts = 6;
        task.jitterRestarts = 2;
        task.searchPathFileName = dir.file("path.txt");
        seedRandom(seed);
        task.doTask();

        std::istringstream path(dir.read("path.txt"));
        std::string line;
        std::getline(path, line);   // the header
        std::vector<std::string> ends;
        std::string last, finalLine;
        bool final = false;
        while (std::getline(path, line)) {
            if (line.rfind("0 ", 0) == 0 && line.find("restart") != std::string::npos) {
                if (!last.empty()) ends.push_back(last);
                last.clear();
            } else if (line == "0 final_loglike") {
                if (!last.empty()) ends.push_back(last);
                final = true;
            } else if (final) {
                finalLine = line;
            } else {
                last = line;
            }
        }
        ASSERT_GE(ends.size(), 2u);
        double best = -INFINITY;
        for (const std::string& e : ends) best = std::max(best, std::stod(e.substr(0, e.find(' '))));
        EXPECT_EQ(std::stod(finalLine.substr(0, finalLine.find(' '))), best) << dir.read("path.txt");
        EXPECT_NEAR(task.bestScore, best, 1e-5 * std::fabs(best));
    }
}

}  // namespace
}  // namespace tarnwick
