#include "tasks/calculate_network_score_task.hpp"

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"
#include "network/scorable_network.hpp"

namespace tarnwick {

void CalculateNetworkScoreTask::announce() {
    printTaskName();
    print("Calculating network score\n");
}

void CalculateNetworkScoreTask::doTask() {
    network = &findNetwork();
    context->allNodeData().checkDataSizes();
    requireIncludedIndividuals(*network, *network->buildExcludedIndividuals());

    if (!allScoresFile.empty()) {
        networksEvaluated = network->calculateAllNetworkScores(allScoresFile, score, bestStructure);
        return;
    }

    requireNoLoop(*network);
    network->prepareForSearch();
    score = network->calculateScore();

    if (!scoreFile.empty()) writeWholeFile(scoreFile, cat(score, "\n"));
}

void CalculateNetworkScoreTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    if (!allScoresFile.empty()) {
        print(cat("All network scores filename: ", allScoresFile, "\n"));
        print(cat("Number of networks evaluated: ", networksEvaluated, "\n"));
        print(cat("Network score type: ", network->getScoreTypeName(), "\n"));
        print(cat("Best network structure: ", bestStructure, "\n"));
        print(cat("Best network score = ", score, "\n"));
        return;
    }
    print(cat("Network structure: ", network->getStructureString(300), "\n"));
    print(cat("Network score type: ", network->getScoreTypeName(), "\n"));
    if (!scoreFile.empty()) print(cat("Filename: ", scoreFile, "\n"));
    if (network->scoreFix != ScoreFix::None) print(cat("Network score fix: ", network->getScoreFixName(), "\n"));
    print(cat("Network score = ", score, "\n"));
}

void CalculateNetworkScoreTask::registerOptions(OptionRegistry& registry) {
    using T = CalculateNetworkScoreTask;
    size_t type = registry.addTaskType("-calc-network-score", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-calc-network-score-file", &T::scoreFile);
    registry.addString<T>(type, "-calc-network-score-all-scores", &T::allScoresFile);
}

}  // namespace tarnwick
