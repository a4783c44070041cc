// Deal networks under the operations that walk many structures: the
// enumeration of all networks and the greedy search, which score every
// network in full.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "frame/output.hpp"
#include "models/deal/network_deal.hpp"
#include "search/greedy_search.hpp"
#include "search/moves.hpp"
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

// Ids follow the order of adding: A is 1, X is 2, Y is 3. The edges added by number below rely on
// this.
struct Small {
    Small() : network(&context.allNodeData(), ScoreType::BIC) {
        quietProcess();
        AllNodeData& store = context.allNodeData();
        addDiscrete(store, "A", {"a", "a", "b", "b", "a", "b", "a", "b", "a"});
        addCts(store, "X", {1, 2, 0, 1, 3, 2, 4, 1, 2});
        addCts(store, "Y", {2, 4, 1, 1, 5, 4, 9, 2, 5});
        for (const char* n : {"A", "X", "Y"}) network.addNode(n);
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
    }
    // Declared before the network, which is built on a pointer to this context's data store and
    // must be destroyed first.
    TaskContext context;
    NetworkDeal network;
};

TEST(DealNetworkTasks, EnumerationScoresEveryNetworkInFull) {
    Small s;
    ScratchDir dir;
    double best = 0;
    std::string bestStructure;
    // The scores come back two ways: one line per network in the file, and the best one through
    // the reference arguments.
    const unsigned count = calculateAllNetworkScores(s.network, dir.file("all.txt"), best, bestStructure);
    // Three pairs; A may not have continuous parents: A-X and A-Y have two
    // states each, X-Y three: 12 networks, none with a loop.
    EXPECT_EQ(count, 12u);
    std::istringstream lines(readFile(dir.file("all.txt")));
    // Log scores can be negative, so a start at 0 might never be exceeded.
    double largest = -INFINITY;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        unsigned index = 0;
        double score = 0;
        std::string structure;
        in >> index >> score >> structure;
        // Each line's score is the network's own score, to the digits written.
        NetworkDeal other(&s.context.allNodeData(), ScoreType::BIC);
        for (const char* n : {"A", "X", "Y"}) other.addNode(n);
        other.setEdgeTypes({});
        other.buildExcludedIndividuals();
        // Only the edges of this network are used. They are copied by id into the one scored, so
        // both must number the nodes alike.
        NetworkDeal parsed(&s.context.allNodeData(), ScoreType::BIC);
        parsed.loadFromStructureString(structure, "");
        for (const auto& [id, node] : parsed.nodes)
            for (const auto& [pid, parent] : node->parents) other.addEdge(pid, id);
        const double own = other.calculateScore();
        // The tolerance is relative because the file holds rounded digits: a score of -50 may be
        // off by 0.0005.
        EXPECT_NEAR(score, own, 1e-5 * std::fabs(own)) << line;
        largest = std::max(largest, own);
    }
    // The best score is returned as a double without passing through text, hence the much tighter
    // bound.
    EXPECT_NEAR(best, largest, 1e-9 * std::fabs(largest));
}

TEST(DealNetworkTasks, GreedySearchEndsInALocalOptimum) {
    Small s;
    GreedySearch search;
    const double score = search.search(s.network);
    EXPECT_TRUE(std::isfinite(score));
    // The search must leave the network in the structure whose score it returns, and a full
    // recalculation must match it exactly.
    EXPECT_EQ(s.network.calculateScore(), score);
    // No single allowed move that keeps the network acyclic scores higher.
    for (const auto& [to, nodeTo] : s.network.nodes)
        for (const auto& [from, nodeFrom] : s.network.nodes) {
            if (from == to) continue;
            // The kind is taken before the move changes the edges, since undoMove needs it to
            // restore them.
            const MoveKind kind = candidateKind(s.network, from, to);
            if (kind == MoveKind::None) continue;
            makeMove(s.network, from, to);
            // A loop shows only once the move is made, so it is tested here and the move is undone
            // either way; each candidate thus starts from the same optimum.
            if (!s.network.hasLoop()) {
                EXPECT_LE(s.network.calculateScore(), score + 1e-8) << from << " -> " << to;
            }
            undoMove(s.network, from, to, kind);
        }
}

TEST(DealNetworkTasks, FreeMemoryGivesTheSameScores) {
    Small s;
    s.network.addEdge(1, 2);
    s.network.addEdge(2, 3);
    const double kept = s.network.calculateScore();
    // The flag belongs to the process, not to this network, so it is set back before the test
    // ends.
    processState().freeMemory = true;
    const double released = s.network.calculateScore();
    s.network.beginSearch();
    const double inSearch = s.network.calculateScore();
    s.network.endSearch();
    // Dropping the node models forces the next score to be built up again from the data.
    for (auto& [id, node] : s.network.nodes) node->clearModel();
    const double cleared = s.network.calculateScore();
    processState().freeMemory = false;
    // Exact equality is intended: releasing memory may cost recalculation but must not change a
    // single bit of the score.
    EXPECT_EQ(released, kept);
    EXPECT_EQ(inSearch, kept);
    EXPECT_EQ(cleared, kept);
}

}  // namespace
}  // namespace tarnwick
