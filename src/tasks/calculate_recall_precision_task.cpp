/*
 * Compares a network with a named true network and reports recall and precision, which are held as
 * fractions and become percentages on output. initialise stops the run when no true network is
 * named, so doTask can go straight to the lookup. outputResults reads the network pointers and the
 * two measures that doTask stored.
 */
#include "tasks/calculate_recall_precision_task.hpp"

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/recall_precision.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

void CalculateRecallPrecisionTask::announce() {
    printTaskName();
    print("Calculating the recall and precision\n");
}

// Without a true network there is nothing to compare with: the run stops as
// a failure, before any network is built, so that a script never takes it
// for a result.
void CalculateRecallPrecisionTask::initialise() {
    if (trueNetworkName.empty())
        fatalError("You must set the true network structure to calculate the recall and precision!");
}

void CalculateRecallPrecisionTask::doTask() {
    network = &findNetwork();
    trueNetwork = context->getNetwork(trueNetworkName);

    // The call adds to its last two arguments, which start at 0, so a single call leaves the plain
    // values. The prefix is empty because neither network is a copy with prefixed variable names.
    addRecallAndPrecision(*trueNetwork, *network, "", recall, precision);

    // One line with recall first: a recall of 0.75 and a precision of 0.5 are written as 75 and
    // 50.
    if (!resultsFileName.empty()) writeWholeFile(resultsFileName, cat(recall * 100, " ", precision * 100, "\n"));
}

void CalculateRecallPrecisionTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    print(cat("True Network: ", trueNetworkName, "\n"));
    print(cat("True Network Structure: ", trueNetwork->getStructureString(300), "\n"));
    print("\nRecall: the percentage of edges found from the original true network\n"
          "Precision: the percentage of edges in the network that are also in the original true network\n\n");
    // formatPercentage is given the fraction itself, so there is no factor of 100 here as there is
    // for the file.
    print(cat("Recall: ", formatPercentage(recall), "\n"));
    print(cat("Precision: ", formatPercentage(precision), "\n"));
    if (!resultsFileName.empty()) print(cat("\nRecall and precision written to file: ", resultsFileName, "\n"));
}

void CalculateRecallPrecisionTask::registerOptions(OptionRegistry& registry) {
    using T = CalculateRecallPrecisionTask;
    size_t type = registry.addTaskType("-calculate-recall-precision", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-calculate-recall-precision-true-network-name", &T::trueNetworkName);
    registry.addString<T>(type, "-calculate-recall-precision-file", &T::resultsFileName);
}

}  // namespace tarnwick
