/*
 * Scores a network as it stands, or walks every structure its constraints allow and keeps the
 * best. The walk scores its first network in full and afterwards rescores just the nodes each step
 * changed, summing the kept node scores for each acyclic network. Both ways leave their result in
 * score, and outputResults picks its lines by whether an all-scores file was named.
 */
#include "tasks/calculate_network_score_task.hpp"

#include <cmath>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "models/search_scoring.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"
#include "network/scorable_network.hpp"

namespace tarnwick {

void setNextEnumeratedNetworkRescored(Network& network, SearchScoring& scoring, bool& more) {
    network.setNextEnumeratedNetwork(more);
    for (unsigned id : network.changedByLastStep()) scoring.recalculateNodeScore(id);
}

unsigned calculateAllNetworkScores(Network& network, const std::string& fileName, double& bestScore,
                                   std::string& bestStructure) {
    SearchScoring& scoring = searchScoringOf(network);
    network.setFirstEnumeratedNetwork();
    scoring.calculateSearchScore();   // keeps the node scores the steps update

    OutputFile file(fileName);
    unsigned count = 0;
    bool first = true;
    bool more = true;
    std::string line;
    do {
        // A network with a loop gets no line, yet the step below still rescores its changed nodes,
        // because later sums build on the scores kept here.
        if (!network.hasLoop()) {
            const double x = scoring.sumNodeScores();
            std::string structure = network.getStructureString(300);
            // The flag first lets the first finite score win whatever bestScore held on entry.
            // With scores -120, -115 and -115 the second network stays the best. If no score is
            // finite, bestScore and bestStructure keep the caller's values.
            if (std::isfinite(x) && (first || x > bestScore)) {
                bestScore = x;
                bestStructure = structure;
                first = false;
            }
            // Networks with a non-finite score are counted and written too, so the numbers in the
            // file run without gaps.
            ++count;
            line.clear();
            appendNumber(line, count);
            line += ' ';
            appendNumber(line, x);
            line += ' ';
            line += structure;
            line += '\n';
            file.write(line);
        }
        setNextEnumeratedNetworkRescored(network, scoring, more);
    } while (more);
    file.close();
    return count;
}

void CalculateNetworkScoreTask::announce() {
    printTaskName();
    print("Calculating network score\n");
}

void CalculateNetworkScoreTask::doTask() {
    network = &findNetwork();
    context->allNodeData().checkDataSizes();
    requireIncludedIndividuals(*network, *network->buildExcludedIndividuals());

    // This way returns before the loop check, since the walk sets its own first network and passes
    // over loops itself; scoreFile is not written.
    if (!allScoresFile.empty()) {
        networksEvaluated = calculateAllNetworkScores(*network, allScoresFile, score, bestStructure);
        return;
    }

    requireNoLoop(*network);
    searchScoringOf(*network).prepareForSearch();
    score = network->calculateScore();

    if (!scoreFile.empty()) writeWholeFile(scoreFile, cat(score, "\n"));
}

void CalculateNetworkScoreTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    // The walk leaves the network at the last structure visited, so the best one is printed from
    // the saved string.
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
