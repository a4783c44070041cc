/*
 * Estimates how well a search recovers a network from incomplete data, using simulated data whose
 * true network is known. Each iteration imputes and searches the real data to get that true
 * network, simulates data from it, and searches the simulated data complete, with the real missing
 * pattern, and after imputation unless that is skipped. Every search adds its recall and precision
 * to sums that doTask finally divides by the number of iterations. A dummy copy keeps the real
 * missing flags for the whole run, since imputing the real data changes them.
 */
#include "tasks/impute_estimate_recall_precision_task.hpp"

#include <memory>

#include "data/all_node_data.hpp"
#include "data/node_data_writer.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "network/network_variables.hpp"
#include "tasks/impute_network_data_task.hpp"
#include "tasks/network_copies.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/recall_precision.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/simulate_network_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

namespace {

// The networks the task makes; their variables are named "<network>-<variable>".
const std::string kDummyName = "s d dummy";
const std::string kSimulationName = "s d";
const std::string kImputationName = "i ";

// Copies the missing flags of every variable of `real` onto its counterpart
// in the copy `copyName` (toCopy), or back. A copy's variable of the real
// variable V is "<copyName>-V", factor level variables included.
void copyMissingPattern(Network& real, const std::string& copyName, bool toCopy) {
    // The real variables and those of the copy are looked up in the same store, so the copy must
    // have been simulated before this is called.
    AllNodeData& store = *real.allNodeData;
    for (const auto& [id, node] : real.nodes) {
        Data* own = node->getData();
        if (!own) continue;
        Data* counterpart = store.getDataByName(cat(copyName, "-", node->name));
        BitVector& to = toCopy ? counterpart->missing : own->missing;
        const BitVector& from = toCopy ? own->missing : counterpart->missing;
        // Flags are cleared as well as set, so the target ends with the source's pattern and not a
        // union of the two. The values beneath the flags are not touched.
        for (size_t i = 0; i < from.size() && i < to.size(); ++i) to.set(i, from[i]);
    }
}

// Keeps only the complete individuals of a network's variables, in their
// order. A simulated value that could not be drawn is missing, and the
// simulation then draws further individuals until enough are complete; the
// incomplete ones are dropped here, so that the simulated data have exactly
// one individual for each real one and the real missing pattern can be laid
// over them position by position.
void keepCompleteIndividuals(Network& network) {
    // An individual is incomplete if any variable lacks its value: with A missing at position 1
    // and B at position 4, both positions are dropped from every variable, which keeps the
    // variables aligned.
    BitVector incomplete;
    for (const auto& [id, node] : network.nodes) {
        if (const Data* data = node->getData()) {
            if (incomplete.empty()) incomplete.assign(data->missing.size(), false);
            incomplete.orWith(data->missing);
        }
    }
    if (!incomplete.any()) return;
    // With 7 individuals drawn and 2 of them incomplete, 5 are kept, and each variable shrinks to
    // that length.
    const size_t kept = incomplete.size() - incomplete.count();
    for (const auto& [id, node] : network.nodes) {
        Data* data = node->getData();
        if (!data) continue;
        if (data->dataType == DataType::Discrete) {
            auto& values = static_cast<DiscreteData*>(data)->values;
            CodeVector complete;
            complete.reserve(kept);
            for (size_t i = 0; i < values.size(); ++i)
                if (!incomplete[i]) complete.push_back(values[i]);
            values = std::move(complete);
        } else if (data->dataType == DataType::Continuous) {
            auto& values = static_cast<CtsData*>(data)->values;
            // Values move down within the same vector; the write position never passes the read
            // position, so no value is overwritten before it is read.
            size_t to = 0;
            for (size_t i = 0; i < values.size(); ++i)
                if (!incomplete[i]) values[to++] = values[i];
            values.resize(to);
        }
        // Those left are complete, so the flags restart as all false at the new length. The
        // imputed flags are resized only where they are in use.
        data->missing.assign(kept, false);
        if (!data->imputed.empty()) data->imputed.assign(kept, false);
    }
}

}  // namespace

void ImputeEstimateRecallPrecisionTask::initialise() {
    // doTask divides its sums by this number, so zero has to be stopped before any work starts.
    if (iterations == 0)
        fatalError("The number of iterations to estimate the recall and precision must be at least 1 (option "
                   "-impute-estimate-recall-precision-iterations)!");
}

void ImputeEstimateRecallPrecisionTask::announce() {
    printTaskName();
    print("Estimating the recall and precision when imputing network data\n");
}

void ImputeEstimateRecallPrecisionTask::doTask() {
    // The task's own networks must not hide or replace one of the run's.
    for (const std::string* reserved : {&kDummyName, &kSimulationName, &kImputationName}) {
        if (context->hasNetwork(*reserved))
            fatalError(cat("The network name \"", *reserved,
                           "\" is reserved for the recall and precision estimate; please give the network of that "
                           "name another name!"));
    }

    network = &findNetwork();
    context->allNodeData().checkDataSizes();
    network->buildExcludedIndividuals();
    const BitVector& excluded = *network->excludedIndividuals();
    individualsWithMissingData = static_cast<unsigned>(excluded.count());
    individualsWithData = static_cast<unsigned>(excluded.size()) - individualsWithMissingData;
    // Returns with the measures still unset by any iteration; outputResults makes the same test
    // and prints a message in place of the table.
    if (individualsWithData < 2) return;

    // Simulated data of the right size whose flags keep the real missing pattern
    // while the real data are imputed.
    simulate(kDummyName);
    // Done once, before the first imputation of the real data can change the flags.
    copyMissingPattern(*network, kDummyName, true);

    for (unsigned k = 1; k <= iterations; ++k) runIteration(k);
    removeNetworkCopy(*context, kDummyName);

    // The fields hold sums up to here. Over 4 iterations, recalls of 0.5, 0.75, 0.75 and 1 sum to
    // 3 and average 0.75. When imputation is skipped, its four sums are still 0 and are not
    // printed.
    for (double* sum : {&noImputationRecall, &noImputationPrecision, &completeTrainingRecall,
                        &completeTrainingPrecision, &imputationRecall, &imputationPrecision, &fullDataRecall,
                        &fullDataPrecision})
        *sum /= iterations;
}

void ImputeEstimateRecallPrecisionTask::runIteration(unsigned k) {
    // The true network of this iteration, fitted to the imputed real data.
    impute(networkName, false);
    // The structure found here stays in the real network; the data are simulated from it and each
    // later search of the iteration is measured against it.
    search(networkName);
    // Puts back the real missing flags that imputation changed. Both the pattern laid over the
    // simulated data below and the next iteration's imputation depend on them.
    copyMissingPattern(*network, kDummyName, false);

    simulate(kSimulationName);
    simulatedNetwork = context->getNetwork(kSimulationName);

    // This measurement has to come first, while the simulated data are still complete; it gives
    // the upper limit in the report.
    learnAndMeasure(fullDataRecall, fullDataPrecision);

    // From here on the simulated data have the same gaps as the real data, individual by
    // individual.
    copyMissingPattern(*network, kSimulationName, true);
    learnAndMeasure(noImputationRecall, noImputationPrecision);

    if (doImputation) {
        impute(kSimulationName, true);
        learnAndMeasure(completeTrainingRecall, completeTrainingPrecision);
        // The imputation above filled the gaps, so the pattern is laid on again to give the second
        // kind of training the same missing values to impute.
        copyMissingPattern(*network, kSimulationName, true);
        impute(kSimulationName, false);
        learnAndMeasure(imputationRecall, imputationPrecision);
    }

    if (!simulatedNetworkFileName.empty()) {
        // With the name "net", a single iteration writes net.dat, while the third of several
        // writes net-3.dat.
        const std::string file =
            iterations < 2 ? cat(simulatedNetworkFileName, ".dat") : cat(simulatedNetworkFileName, "-", k, ".dat");
        writeWholeFile(file, cat(simulatedNetwork->getStructureString(0), "\n"));
    }
    if (!simulatedDataFilePrefix.empty()) {
        // Imputation may have filled the gaps since the pattern was last laid on, so it is renewed
        // to have the data written with the real missing pattern.
        copyMissingPattern(*network, kSimulationName, true);
        const std::string prefix = iterations > 1 ? cat(simulatedDataFilePrefix, "-", k) : simulatedDataFilePrefix;
        writeNodeData(*simulatedNetwork->allNodeData, variablesToWrite(*simulatedNetwork), prefix, false, 0, 0, 0);
    }

    // Frees the name for the next iteration's simulation. The pointer is cleared because the
    // network it named is gone.
    removeNetworkCopy(*context, kSimulationName);
    simulatedNetwork = nullptr;
}

void ImputeEstimateRecallPrecisionTask::learnAndMeasure(double& recall, double& precision) {
    // The data or their missing flags have changed since the last search, so cached node results
    // cannot be reused. The edges go too, or the search would start from those found in the
    // previous measurement.
    simulatedNetwork->clearNodeCaches();
    simulatedNetwork->removeAllEdges();
    search(kSimulationName);
    // The real network is the true one here. The prefix lets the copy's variable "s d-V" be
    // matched with the real variable V, and the results are added to the running sums.
    addRecallAndPrecision(*network, *simulatedNetwork, cat(kSimulationName, "-"), recall, precision);
}

// Runs the search task directly through doTask, without its announcement or report, on the
// registered network of the given name. The result stays in that network.
void ImputeEstimateRecallPrecisionTask::search(const std::string& name) {
    SearchNetworkModelsTask searchTask;
    searchTask.name = name;
    searchTask.context = context;
    searchTask.networkName = name;
    searchTask.randomRestarts = randomRestarts;
    searchTask.jitterRestarts = jitterRestarts;
    searchTask.rescoreAtEnd = true;
    searchTask.doTask();
}

void ImputeEstimateRecallPrecisionTask::impute(const std::string& name, bool completeTraining) {
    ImputeNetworkDataTask imputation;
    imputation.name = kImputationName;
    imputation.context = context;
    imputation.networkName = name;
    imputation.randomRestarts = randomRestarts;
    imputation.jitterRestarts = jitterRestarts;
    imputation.completeTraining = completeTraining;
    // The two kinds of training exclude each other, so one parameter sets both flags.
    imputation.randomTraining = !completeTraining;
    imputation.minNonMissingEdgeFraction = minNonMissingEdgesPercentage / 100;
    // A minimum of 0 turns the check off altogether.
    imputation.checkNonMissingEdges = minNonMissingEdgesPercentage != 0;
    imputation.showProgress = false;
    imputation.doTask();
}

// Simulates new data from the real network, as it stands at the time of the call, into a copy
// registered under the given name. The copy is then trimmed to its complete individuals, so
// callers get data without missing values.
void ImputeEstimateRecallPrecisionTask::simulate(const std::string& name) {
    SimulateNetworkDataTask simulation;
    simulation.name = name;
    simulation.context = context;
    simulation.networkName = networkName;
    simulation.newData = true;
    simulation.numberOfSimulations = static_cast<unsigned>(context->allNodeData().numberOfIndividuals());
    simulation.doTask();

    Network& copy = *simulation.simulationNetwork;
    keepCompleteIndividuals(copy);
    // Trimming changed the number of individuals and cleared their flags, so the exclusions must
    // be worked out afresh.
    copy.buildExcludedIndividuals();
    // Zero variances in the searches on simulated data say nothing about the
    // user's variables, whose names the copy's nodes show.
    copy.suppressZeroVarianceWarning = true;
}

void ImputeEstimateRecallPrecisionTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Number of iterations: ", iterations, "\n"));
    print(cat("Random restarts: ", randomRestarts, "\n"));
    print(cat("Random jitter restarts: ", jitterRestarts, "\n"));
    print(cat("Minimum percentage of non-missing edges (or singleton nodes) required to impute individual: ",
              minNonMissingEdgesPercentage, "\n"));
    print(cat("Individuals with data: ", individualsWithData, "\n"));
    print(cat("Individuals with missing data: ", individualsWithMissingData, "\n"));
    if (!simulatedDataFilePrefix.empty())
        print(cat("Simulation data output to file: ", simulatedDataFilePrefix, "\n"));
    if (!simulatedNetworkFileName.empty())
        print(cat("Simulation network output to file: ", simulatedNetworkFileName, "\n"));

    if (individualsWithData < 2) {
        print("\nNot enough data to fit an initial network to base estimations from!\n");
        return;
    }
    print("\nRecall: the percentage of edges found from the original true network\n"
          "Precision: the percentage of edges in the network that are also in the original true network\n\n");
    auto row = [](const char* label, double recall, double precision) {
        print(cat(label, formatPercentage(recall), "     ", formatPercentage(precision), "\n"));
    };
    print("                                   Recall     Precision\n");
    row("No imputation                      ", noImputationRecall, noImputationPrecision);
    // Without imputation these sums were never added to, and printing them would show zeros as if
    // they had been measured.
    if (doImputation) {
        row("Imputation                         ", imputationRecall, imputationPrecision);
        row("Imputation (complete training)     ", completeTrainingRecall, completeTrainingPrecision);
    }
    row("Full data (upper limit)            ", fullDataRecall, fullDataPrecision);
    print("\n");
}

void ImputeEstimateRecallPrecisionTask::registerOptions(OptionRegistry& registry) {
    using T = ImputeEstimateRecallPrecisionTask;
    size_t type = registry.addTaskType("-impute-estimate-recall-precision", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addInt<T>(type, "-impute-estimate-recall-precision-random-restarts", &T::randomRestarts);
    registry.addInt<T>(type, "-impute-estimate-recall-precision-jitter-restarts", &T::jitterRestarts);
    // A bare switch that reads no value; it drops both imputation runs from each iteration and
    // their two rows from the report.
    registry.add<T>(type, "-impute-estimate-recall-precision-skip-imputation",
                    [](T& t, OptionReader&) { t.doImputation = false; });
    registry.addInt<T>(type, "-impute-estimate-recall-precision-iterations", &T::iterations);
    registry.addString<T>(type, "-impute-estimate-recall-precision-output-sim-data-file", &T::simulatedDataFilePrefix);
    registry.addString<T>(type, "-impute-estimate-recall-precision-output-sim-network-file",
                          &T::simulatedNetworkFileName);
}

}  // namespace tarnwick
