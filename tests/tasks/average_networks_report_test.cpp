// What the average-networks task says, in-process: the announcement of each
// method, and the end of the report for an average network with a score fix,
// with a loop (still scored: its nodes' scores are defined) and with an edge
// its constraints forbid (not valid, so not scored).

#include <gtest/gtest.h>

#include "frame/output.hpp"
#include "network/network_test_store.hpp"
#include "support/test_support.hpp"
#include "tasks/average_networks_task.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::TestStore;

TEST(AverageNetworksReport, AnnouncesTheMethodThatRuns) {
    struct Case {
        bool score, weight;
        const char* line;
    } cases[] = {
        {false, false, "Calculating average network using bootstrapping\n"},
        {false, true, "Calculating average network using weighted method\n"},
        {true, false, "Calculating average network using network score method\n"},
        {true, true, "Calculating average network using network score method\n"},
    };
    for (const Case& c : cases) {
        quietProcess();
        AverageNetworksTask task;
        task.name = "avg";
        task.useScoreMethod = c.score;
        task.useWeightMethod = c.weight;
        task.announce();
        EXPECT_EQ(processState().logBuffer, std::string("Task name: avg\n") + c.line);
    }
}

TEST(AverageNetworksReport, ScoreFixLoopAndInvalidAverageNetworks) {
    TestStore t;
    t.cts("a", 1, {1, 2, 4, 3, 5});
    t.cts("b", 1, {2, 1, 3, 5, 4});
    t.cts("c", 1, {1, 3, 2, 4, 6});
    auto network = t.bnlearn(ScoreType::BIC, ScoreFix::Average);
    for (const char* name : {"a", "b", "c"}) network->addNode(name);
    network->setEdgeTypes({});
    network->addEdgeByName("a", "b");
    network->addEdgeByName("b", "c");
    network->addEdgeByName("c", "a");
    network->buildExcludedIndividuals();
    const std::string start =
        "Network: net\nNumber of bootstrap iterations: 4\nRandom restarts: 1\nRandom jitter restarts: 2\n"
        "Set edge threshold: 0.5\nNetwork structure (after above threshold): [a|c][b|a][c|b]\n"
        "Network score type: BIC\nNetwork score fix: average\nThe network contains a loop!\n";

    AverageNetworksTask task;
    task.networkName = "net";
    task.network = network.get();
    task.bootstraps = 4;
    task.randomRestarts = 1;
    task.jitterRestarts = 2;
    task.threshold = 0.5;
    task.thresholdSet = true;
    quietProcess();
    task.outputResults();
    std::string report = processState().logBuffer;
    EXPECT_EQ(report.substr(0, start.size()), start);
    EXPECT_EQ(report.substr(start.size(), 16), "Network score = ");

    // c -> a is blacklisted: the average network is not valid and not scored.
    network->constraints.blacklistEdges.insert({3, 1});
    quietProcess();
    task.outputResults();
    EXPECT_EQ(processState().logBuffer, start + "The network is not valid!\n");
}

}  // namespace
}  // namespace tarnwick
