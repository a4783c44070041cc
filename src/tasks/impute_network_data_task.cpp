/*
 * Fills the gaps in a network's data by fitting a temporary copy of the network for each
 * incomplete individual and taking values from donors found with that fit. doTask builds the
 * excluded set, then starts each later pass only if the one before left values not imputed, with a
 * random fill last. The copy, its known scores and its last training sample live across the
 * passes, while the search and the donor search are built anew in each. The nodes keep their own
 * position among the individuals, so a pass must walk them in order.
 */
#include "tasks/impute_network_data_task.hpp"

#include "analyses/bootstrap_data.hpp"
#include "analyses/imputation_percentages.hpp"
#include "analyses/random_fill.hpp"
#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/progress_display.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/network.hpp"
#include "tasks/network_copies.hpp"
#include "tasks/individual_range.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

// Defaulted here because the header only forward-declares types held by unique_ptr, and destroying
// those needs the complete types.
ImputeNetworkDataTask::ImputeNetworkDataTask() = default;
ImputeNetworkDataTask::~ImputeNetworkDataTask() = default;

// A job number takes precedence: its share overwrites both bounds, and a range given by hand is
// then not checked.
void ImputeNetworkDataTask::initialise() {
    // An empty share of a job gives a range past the last individual.
    if (jobNumber != 0) {
        context->setJobSubset(jobNumber, jobTotal, startIndividual, endIndividual);
        return;
    }
    checkIndividualRange(context->allNodeData().numberOfIndividuals(), startIndividual, endIndividual, "impute",
                         "-impute-network-data-start-indiv", "-impute-network-data-end-indiv");
}

void ImputeNetworkDataTask::announce() {
    printTaskName();
    print("Imputing network data\n");
}

void ImputeNetworkDataTask::doTask() {
    network = &findNetwork();
    context->allNodeData().checkDataSizes();
    // Must be built before the first pass, which counts it to choose the training data and to size
    // the progress display.
    excluded_ = network->buildExcludedIndividuals();
    notImputedAfterPass = {0, 0, 0};   // a task run again (embedded) starts afresh

    runPass(1, false, false);
    notImputedAfterPass[0] = notImputedCount;
    // Each pass starts missingValueCount again from 0, so the total of the first pass is kept
    // aside here and put back at the end.
    const unsigned firstPassMissing = missingValueCount;
    if (notImputedCount > 0) {
        runPass(2, false, true);
        notImputedAfterPass[1] = notImputedCount;
    }
    // Still the count of pass 1 if pass 2 did not run, so this is reached with 0 when there is
    // nothing left to do.
    if (notImputedCount > 0) {
        runPass(3, true, true);
        notImputedAfterPass[2] = notImputedCount;
    }
    if (notImputedCount > 0) {
        fillMissingAtRandom(*network);
        excluded_ = network->buildExcludedIndividuals();
    }
    // The percentages in outputResults set the values left after each pass against this total, so
    // it has to be that of pass 1, not the smaller one of a later pass.
    missingValueCount = firstPassMissing;
    removeTrainingNetwork();
}

// Individuals count from 1 here, so callers pass their index plus one. A bound of 0 is open: start
// 5 with end 0 takes individual 5 and all after it.
bool ImputeNetworkDataTask::inRange(size_t individual) const {
    if (startIndividual != 0 && startIndividual > individual) return false;
    if (endIndividual != 0 && endIndividual < individual) return false;
    return startIndividual == 0 || endIndividual == 0 || startIndividual <= endIndividual;
}

void ImputeNetworkDataTask::runPass(int pass, bool relaxed, bool clearMissing) {
    AllNodeData& store = context->allNodeData();
    const size_t n = store.numberOfIndividuals();

    // The training choice, once made, holds for the rest of the task.
    // Complete training learns from the individuals without a missing
    // value; with fewer than two of them the fits would have no data, so
    // the default choice takes random training instead and an explicit
    // request for complete training stops the run.
    if (!completeTraining && !randomTraining) {
        // The bits set in excluded_ mark the incomplete individuals. With the default limit of 40,
        // 39 incomplete ones out of 1000 give random training and 40 give complete training; 40
        // out of 41 leave one complete individual, so random training is taken with the warning.
        const size_t complete = n - excluded_->count();
        if (excluded_->count() < completeTrainingLimit) randomTraining = true;
        else if (complete < 2) {
            randomTraining = true;
            print(cat("Warning: only ", complete, " of ", n,
                      " individuals have no missing value, too few to train on; training uses every individual, "
                      "missing values replaced with randomly sampled values!\n"));
        } else completeTraining = true;
    } else if (completeTraining && n - excluded_->count() < 2) {
        fatalError(cat("Only ", n - excluded_->count(), " of ", n,
                       " individuals have no missing value, too few for -impute-network-data-complete-training; "
                       "use -impute-network-data-random-training instead!"));
    }
    // Puts each node back at the first individual with its flags reset, and recalculates the
    // standard deviation, since the values accepted by the previous pass have changed the data.
    for (auto& [id, node] : network->nodes) {
        node->resetImputedFlags();
        node->startImputeIteration();
        node->calculateStandardDeviation();
    }
    // Later passes keep this copy, because they draw no sample of their own and fit to the one
    // left in it.
    if (pass == 1) prepareTrainingNetwork();
    // The search works on the copy, which is registered in the context under this task's own name,
    // not on the network being imputed.
    search_ = std::make_unique<SearchNetworkModelsTask>();
    search_->networkName = name;
    search_->context = context;
    search_->randomRestarts = randomRestarts;
    search_->jitterRestarts = jitterRestarts;
    // The fitted copy is rescored after each search. Of a bnlearn copy the
    // donor search reads only the regressions of some continuous nodes: it
    // rescores those as it reads them, and the search skips the rest.
    const bool rescoreWhenRead = dynamic_cast<NetworkBNLearn*>(trainingNetwork) != nullptr;
    search_->rescoreAtEnd = !rescoreWhenRead;
    search_->checkIncludedIndividuals = false;   // the copy's rows past the sample are padding
    // The id maps come before the donor search, which is built from them. They are redone in each
    // pass because the observed rows of the factors grow as values are accepted.
    mapNodeIds();
    donors_ = std::make_unique<DonorSearch>(*network, *trainingNetwork, ids_, rescoreWhenRead);
    if (usePreviousNetwork) structure_ = network->getStructureString(0);

    // Counted in pass 1 only, since later passes meet the same individuals again.
    if (pass == 1) individualsWithMissingData = individualsImputed = 0;
    missingValueCount = notImputedCount = 0;

    // Progress: individuals done of those with missing data in the range.
    std::unique_ptr<ProgressDisplay> progress;
    if (showProgress) {
        uint64_t total = 0;
        for (size_t i = 0; i < n; ++i)
            if ((*excluded_)[i] && inRange(i + 1)) ++total;
        progress = std::make_unique<ProgressDisplay>(cat("Imputation pass ", pass), total);
    }
    uint64_t done = 0;

    std::vector<unsigned> missing;
    for (size_t i = 0; i < n; ++i) {
        if (inRange(i + 1)) {
            missing.clear();
            for (const auto& [id, node] : network->nodes)
                if (node->isImputeValueMissing()) missing.push_back(id);
            const unsigned m = static_cast<unsigned>(missing.size());
            if (m > 0) {
                if (pass == 1) ++individualsWithMissingData;
                // A limit of 0 means no limit. An individual over the limit adds to neither
                // missingValueCount nor notImputedCount, so on its own it does not bring about
                // another pass.
                if (maxMissing == 0 || m <= maxMissing) {
                    // The fit has to come before the threshold test, because the share of
                    // non-missing edges is measured on the fitted structure. With a minimum of
                    // 0.5, a share of 0.4 skips the individual and exactly 0.5 lets it through.
                    fitNetwork(pass == 1);
                    donors_->prepare(missing);
                    if (checkNonMissingEdges && minNonMissingEdgeFraction > donors_->nonMissingEdgeFraction()) {
                        // Skipped values count as missing but not as left over by the donor
                        // search, so they do not call for another pass by themselves.
                        missingValueCount += m;
                    } else {
                        if (pass == 1) ++individualsImputed;
                        notImputedCount += donors_->search(relaxed, clearMissing);
                        missingValueCount += m;
                    }
                }
                // Skipped individuals count as done too, since the total was taken from all
                // incomplete ones in the range.
                if (progress) progress->update(++done);
            }
        }
        // Runs for individuals outside the range as well: isImputeValueMissing takes no index, so
        // a node that missed a step would answer for the wrong individual from then on.
        for (auto& [id, node] : network->nodes) node->nextImputeIteration();
    }
    if (progress) progress->finish();

    // Accepted only once the walk is over. The excluded set is then rebuilt, because the next pass
    // takes its progress total and its check on complete training from it.
    for (auto& [id, node] : network->nodes) node->acceptImputedValues();
    excluded_ = network->buildExcludedIndividuals();
}

void ImputeNetworkDataTask::prepareTrainingNetwork() {
    trainingNetwork = &makeNetworkCopy(*context, *network, name, true);
    bootstrap_ = std::make_unique<BootstrapData>();
    setUpBootstrapData(*bootstrap_, *trainingNetwork, *network, randomTraining, 90);
    knownScores_.entries.clear();
    // The copy gets a plain pointer to a member of this task, so it must not be used after the
    // task is gone.
    if (auto* bnlearn = dynamic_cast<NetworkBNLearn*>(trainingNetwork)) bnlearn->knownScores = &knownScores_;
}

// Pairs each node with its copy, found by name: for a task named "imp", node "age" belongs to
// "imp-age". The maps are indexed by id, with 0 for no partner: if nodes 3 and 5 have copies 8 and
// 9, toCopy has 6 entries with toCopy[3] = 8, and toNetwork has 10 with toNetwork[8] = 3.
void ImputeNetworkDataTask::mapNodeIds() {
    AllNodeData& store = context->allNodeData();
    const unsigned networkTop = network->nodes.empty() ? 0 : network->nodes.rbegin()->first;
    const unsigned copyTop = trainingNetwork->nodes.empty() ? 0 : trainingNetwork->nodes.rbegin()->first;
    ids_.toCopy.assign(networkTop + 1, 0);
    ids_.toNetwork.assign(copyTop + 1, 0);
    for (const auto& [id, node] : network->nodes) {
        const unsigned copyId = store.findDataNumber(cat(name, "-", node->getName()));
        if (copyId == 0 || !trainingNetwork->findNode(copyId)) fatalError(cat("Cannot convert ID for node ", id, "!"));
        ids_.toCopy[id] = copyId;
        ids_.toNetwork[copyId] = id;
    }
    // The variables a training sample is written into: discrete, then
    // continuous, each in node order, then the factors whole.
    discretePairs_.clear();
    ctsPairs_.clear();
    factors_.clear();
    auto copyOf = [&](const Node& node) { return trainingNetwork->getNode(ids_.toCopy[node.nodeId]); };
    for (const auto& [id, node] : network->discreteNodes)
        discretePairs_.emplace_back(node->getDiscreteData(), copyOf(*node)->getDiscreteData());
    for (const auto& [id, node] : network->continuousNodes) {
        if (node->isFactorLevel()) continue;
        if (!node->isFactor()) {
            ctsPairs_.emplace_back(node->getCtsData(), copyOf(*node)->getCtsData());
            continue;
        }
        // The main variable comes first, then its levels, with source and copy in step, so that
        // equal positions belong together. A level without a node in the network is left out of
        // both.
        TrainingFactor& factor = factors_.emplace_back();
        factor.source.push_back(node->getCtsData());
        factor.copy.push_back(copyOf(*node)->getCtsData());
        for (unsigned level : store.factorGroup(id))
            if (Node* levelNode = network->findNode(level)) {
                factor.source.push_back(levelNode->getCtsData());
                factor.copy.push_back(copyOf(*levelNode)->getCtsData());
            }
        const CtsData& main = *factor.source.front();
        for (size_t i = 0; i < main.values.size(); ++i)
            if (!main.missing[i]) factor.observed.push_back(static_cast<uint32_t>(i));
    }
}

void ImputeNetworkDataTask::fitNetwork(bool drawSample) {
    if (drawSample) {
        const std::vector<uint32_t>& eligible = bootstrap_->eligibleIndividuals;
        // Nine tenths of the eligible individuals, rounded to the nearest whole number: 44 give
        // 39.6, hence 40, and 12 give 10.8, hence 11.
        const size_t count = static_cast<size_t>(0.9 * static_cast<double>(eligible.size()) + 0.5);
        writeTrainingSample(eligible, sampleDraw_.draw(eligible.size(), count), discretePairs_, ctsPairs_, factors_);
        // The copy's data have just been overwritten, so anything cached from the previous sample
        // would score the new one wrongly.
        trainingNetwork->clearNodeCaches();
        knownScores_.entries.clear();   // scores of the last sample
    }
    // Each fit starts from no edges, or from the network's own structure when that is asked for,
    // never from the fit of the previous individual.
    trainingNetwork->removeAllEdges();
    const std::string prefix = name + "-";
    if (usePreviousNetwork) trainingNetwork->loadFromStructureString(structure_, prefix);
    trainingNetwork->copyConstraintsWithPrefix(*network, prefix);
    search_->doTask();
    // The donor search must take up the new structure before runPass calls prepare on it.
    donors_->refreshStructure();
}

// Does nothing without a copy. Clearing the pointer and the helpers lets the task be run again, as
// pass 1 then builds everything afresh.
void ImputeNetworkDataTask::removeTrainingNetwork() {
    if (!trainingNetwork) return;
    trainingNetwork = nullptr;
    removeNetworkCopy(*context, name);
    knownScores_.entries.clear();
    donors_.reset();
    search_.reset();
    bootstrap_.reset();
}

void ImputeNetworkDataTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    if (jobNumber != 0) print(cat("Job ", jobNumber, " of ", jobTotal, "\n"));
    if (startIndividual != 0) print(cat("Imputing individuals ", startIndividual, " to ", endIndividual, "\n"));
    print(cat("Number of individuals with missing data: ", individualsWithMissingData, "\n"));
    print(cat("Number of individuals imputed: ", individualsImputed, "\n"));
    print(cat("Percentage of data imputed (at each step): ",
              imputedPercentageText(individualsWithMissingData, missingValueCount, notImputedAfterPass), "\n"));
    // Shows the choice in force after doTask, including one that runPass made by default.
    if (randomTraining) print("Training data: missing data replaced with randomly sampled values\n");
    else print("Training data: individuals with complete data\n");
    print(cat("Minimum percentage of non-missing edges (or singleton nodes) required to impute individual: ",
              minNonMissingEdgeFraction * 100, "\n"));
    print(cat("Random restarts: ", randomRestarts, "\n"));
    print(cat("Random jitter restarts: ", jitterRestarts, "\n"));
    print("\n");
}

void ImputeNetworkDataTask::registerOptions(OptionRegistry& registry) {
    using T = ImputeNetworkDataTask;
    size_t type = registry.addTaskType("-impute-network-data", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addInt<T>(type, "-impute-network-data-max-missing", &T::maxMissing);
    registry.add<T>(type, "-impute-network-data-min-non-missing-edges", [](T& t, OptionReader& r) {
        // Given in percent and kept as a fraction: 40 becomes 0.4, and 0 turns the check off.
        t.minNonMissingEdgeFraction = r.nextDoubleValue() / 100;
        t.checkNonMissingEdges = t.minNonMissingEdgeFraction != 0;
    });
    // This option and the next clear each other's flag, so the last one given wins; with neither,
    // runPass chooses.
    registry.add<T>(type, "-impute-network-data-complete-training", [](T& t, OptionReader&) {
        t.completeTraining = true;
        t.randomTraining = false;
    });
    registry.add<T>(type, "-impute-network-data-random-training", [](T& t, OptionReader&) {
        t.randomTraining = true;
        t.completeTraining = false;
    });
    registry.addFlag<T>(type, "-impute-network-data-use-prev-network", &T::usePreviousNetwork);
    registry.addInt<T>(type, "-impute-network-data-random-restarts", &T::randomRestarts);
    registry.addInt<T>(type, "-impute-network-data-jitter-restarts", &T::jitterRestarts);
    registry.addInt<T>(type, "-impute-network-data-start-indiv", &T::startIndividual);
    registry.addInt<T>(type, "-impute-network-data-end-indiv", &T::endIndividual);
    registry.addJob<T>(type, "-impute-network-data-job", &T::jobNumber, &T::jobTotal);
}

}  // namespace tarnwick
