/*
 * Searches for the best scoring structure of a network, starting from the network itself and then
 * from altered copies, and leaves the winner's edges in that network. doTask checks the data and
 * the network, runs the first search in place, turns the edge ratios into counts and hands over to
 * runRestarts, which works on a separate search network and copies edges back only on improvement.
 * bestScore carries the standing result from the first search through the restarts to the report.
 * outputResults reads what doTask stored, so it must run after it.
 */
#include "tasks/search_network_models_task.hpp"

#include <cmath>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/network_factory.hpp"
#include "network/network.hpp"
#include "search/restart_networks.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"
#include "network/scorable_network.hpp"

namespace tarnwick {

// Defined here because unique_ptr<Network> needs the complete type to destroy it, and the header
// only declares Network.
SearchNetworkModelsTask::SearchNetworkModelsTask() = default;
SearchNetworkModelsTask::~SearchNetworkModelsTask() = default;

void SearchNetworkModelsTask::announce() {
    printTaskName();
    print("Searching network models\n");
}

void SearchNetworkModelsTask::doTask() {
    network = &findNetwork();
    searcher = std::make_unique<GreedySearch>();
    AllNodeData& store = context->allNodeData();
    store.checkDataSizes();
    // Built even when the check is off; the check reads the list that this call leaves.
    network->buildExcludedIndividuals();
    if (checkIncludedIndividuals) requireIncludedIndividuals(*network, *network->excludedIndividuals());
    requireNoLoop(*network);
    if (!searchPathFileName.empty()) searcher->openSearchPathFile(searchPathFileName);

    requireSearchData(*network);

    searcher->writeStartLine = true;
    bestScore = searcher->search(*network);

    const double n = static_cast<double>(network->nodes.size());
    // Adding 0.5 before the cast rounds to the nearest whole number. With the default ratios, 8
    // nodes give 2 to 24 edges for a random restart (from 1.6 and 24) and 2 to 8 for a jitter
    // restart (from 2.4 and 8).
    minRandomEdges = static_cast<unsigned>(n * minRandomEdgeNodeRatio + 0.5);
    maxRandomEdges = static_cast<unsigned>(n * maxRandomEdgeNodeRatio + 0.5);
    minJitterEdges = static_cast<unsigned>(n * minJitterEdgeNodeRatio + 0.5);
    maxJitterEdges = static_cast<unsigned>(n * maxJitterEdgeNodeRatio + 0.5);
    runRestarts();

    if (rescoreAtEnd) network->calculateScore();
    if (searcher->searchPathFileOpen) {
        searcher->writePathLine("0 final_loglike");
        searcher->writePathLine(cat(bestScore, " ", network->getStructureString(0)));
        searcher->closeSearchPathFile();
    }
    // The report uses only the network, the score and the plain fields, so the search objects can
    // go now.
    searchNetwork.reset();
    searcher.reset();
}

// Jitter restarts first, around the best network so far; each random
// restart is followed by its own jitter restarts. A restart replaces the
// best network only with a strictly greater finite score, or with any
// finite score while the best so far is not finite.
void SearchNetworkModelsTask::runRestarts() {
    // j is used up before r, and each random restart refills it. With 2 random and 3 jitter
    // restarts the order is 3 jitter, then twice 1 random and 3 jitter, 11 in all.
    unsigned r = randomRestarts, j = jitterRestarts;
    if (r == 0 && j == 0) return;
    // The network the restarts are searched on is made only for them: it
    // holds a node for every node of the network.
    AllNodeData& store = context->allNodeData();
    searchNetwork = makeNetwork(network->kind(), &store, network->scoreType, network->scoreFix);
    makeSearchNetwork(*searchNetwork, *network);
    // Restarts search the same data: they share the scores the network keeps.
    if (auto* from = dynamic_cast<NetworkBNLearn*>(network))
        if (auto* to = dynamic_cast<NetworkBNLearn*>(searchNetwork.get())) to->knownScores = from->knownScores;
    while (r > 0 || j > 0) {
        const bool jitter = j > 0;
        // The first number in a jitter label counts the random restarts done so far:
        // jitter_restart_0_1 comes before any of them, jitter_restart_2_1 follows
        // random_restart_2.
        const std::string label = jitter ? cat("0 jitter_restart_", randomRestarts - r, "_", jitterRestarts - j + 1)
                                         : cat("0 random_restart_", randomRestarts - r + 1);
        double score = 0;
        // A start whose search ends in a non-finite score is made again, up to 20 attempts in all.
        // The label is written once, on the first attempt.
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (jitter) makeRestartNetwork(*searchNetwork, *network, minJitterEdges, maxJitterEdges, true);
            else makeRestartNetwork(*searchNetwork, *network, minRandomEdges, maxRandomEdges, false);
            if (attempt == 0) searcher->writePathLine(label);
            score = searcher->search(*searchNetwork);
            if (std::isfinite(score)) break;
        }
        if (jitter) {
            --j;
        } else {
            --r;
            j = jitterRestarts;
        }
        // A best score of NaN makes score > bestScore false whatever the score, so the second test
        // is what lets a finite score replace it.
        if (std::isfinite(score) && (score > bestScore || !std::isfinite(bestScore))) {
            copyEdges(*network, *searchNetwork);
            bestScore = score;
        }
    }
}

void SearchNetworkModelsTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Search: ", searchType, "\n"));
    // "Random restarts: n" or "Random jitter restarts: n", then their four bounds.
    auto restartLines = [](const char* kind, unsigned count, double minRatio, double maxRatio, unsigned minEdges,
                           unsigned maxEdges) {
        print(cat(kind, " restarts: ", count, "\n"));
        if (count == 0) return;
        print(cat(" ", kind, " restart minimum edge/node ratio:", minRatio, "\n"));
        print(cat(" ", kind, " restart maximum edge/node ratio:", maxRatio, "\n"));
        print(cat(" ", kind, " restart minimum number of edges:", minEdges, "\n"));
        print(cat(" ", kind, " restart maximum number of edges:", maxEdges, "\n"));
    };
    restartLines("Random", randomRestarts, minRandomEdgeNodeRatio, maxRandomEdgeNodeRatio, minRandomEdges, maxRandomEdges);
    restartLines("Random jitter", jitterRestarts, minJitterEdgeNodeRatio, maxJitterEdgeNodeRatio, minJitterEdges,
                 maxJitterEdges);
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    print(cat("Network score type: ", network->getScoreTypeName(), "\n"));
    print(cat("Network score = ", bestScore, "\n"));
    if (!searchPathFileName.empty()) print(cat("Network search output to file: ", searchPathFileName, "\n"));
}

void SearchNetworkModelsTask::registerOptions(OptionRegistry& registry) {
    using T = SearchNetworkModelsTask;
    size_t type = registry.addTaskType("-search-models", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-search-models-file", &T::searchPathFileName);
    registry.addInt<T>(type, "-search-models-random-restarts", &T::randomRestarts);
    registry.addInt<T>(type, "-search-models-jitter-restarts", &T::jitterRestarts);
}

}  // namespace tarnwick
