/*
 * Averages many networks into one by totalling their edges, either over bootstraps or over
 * enumerated loop-free networks weighted by score. Both ways end in finish(), which writes the
 * file, settles the threshold and rebuilds the named network as the average; outputResults then
 * reports on that network. Bootstraps may be split into jobs that write their results to files,
 * and a later run merges those files in place of bootstrapping.
 */
#include "tasks/average_networks_task.hpp"

#include <cmath>

#include "analyses/average_network_r_code.hpp"
#include "analyses/bootstrap_job_file.hpp"
#include "analyses/edge_shares.hpp"
#include "analyses/threshold_estimate.hpp"
#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/progress_display.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "models/search_scoring.hpp"
#include "network/network.hpp"
#include "tasks/bootstrap_runs.hpp"
#include "tasks/calculate_network_score_task.hpp"
#include "tasks/network_copies.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

void AverageNetworksTask::announce() {
    printTaskName();
    if (useScoreMethod) print("Calculating average network using network score method\n");
    else if (useWeightMethod) print("Calculating average network using weighted method\n");
    else print("Calculating average network using bootstrapping\n");
}

// Contradictory job settings are refused before a network is touched. A jobTotal of 0 means no job
// was asked for, so job 3 of 2 stops here while a plain run passes.
void AverageNetworksTask::doTask() {
    if (useScoreMethod && (jobTotal != 0 || !mergeFileNames.empty()))
        fatalError("The network score method does not bootstrap, so it cannot be split into jobs or merged!");
    if (jobTotal != 0 && !mergeFileNames.empty())
        fatalError("A run cannot both do an average networks job and merge the job files!");
    if (jobTotal != 0 && jobFileName.empty())
        fatalError("An average networks job needs its job file: set it with -average-networks-job-file!");
    if (jobTotal != 0 && jobNumber > jobTotal)
        fatalError(cat("The average networks job number, ", jobNumber, ", may not be larger than the job total, ",
                       jobTotal, "!"));
    if (useScoreMethod) scoreMethod();
    else bootstrapping();
}

// Describes the run for job files and merges. The seed is read from the context, so this must be
// called before bootstrapping() moves that seed on.
BootstrapRunHeader AverageNetworksTask::runHeader() const {
    BootstrapRunHeader run;
    run.bootstraps = bootstraps;
    run.seed = context->randomSeed;
    run.method = useWeightMethod ? "weighted" : "bootstrapping";
    run.randomRestarts = randomRestarts;
    run.jitterRestarts = jitterRestarts;
    run.individuals = context->allNodeData().numberOfIndividuals();
    return run;
}

void AverageNetworksTask::bootstrapping() {
    network = &findNetwork();
    AllNodeData& store = context->allNodeData();
    store.checkDataSizes();
    network->buildExcludedIndividuals();
    if (!familyFileName.empty()) readFamilyFile(bootstrapData, familyFileName, store, *network);
    // The copy is held in the context under this task's name, so both returns of this method
    // remove it first.
    Network& copy = makeNetworkCopy(*context, *network, name, true);
    setUpBootstrapData(bootstrapData, copy, *network, false, 0);

    const BootstrapRunHeader run = runHeader();
    unsigned first = 1, last = bootstraps;
    if (jobTotal != 0) jobRange(bootstraps, jobNumber, jobTotal, first, last);
    jobFirst_ = first;
    jobLast_ = last;

    std::vector<JobBootstrap> done;
    if (!mergeFileNames.empty()) {
        done = mergeBootstrapJobs(mergeFileNames, run);
    } else {
        BootstrapSettings settings;
        settings.copyName = name;
        settings.randomRestarts = randomRestarts;
        settings.jitterRestarts = jitterRestarts;
        settings.weighted = useWeightMethod;
        settings.startSeed = run.seed;
        // An empty range can have last below first, where unsigned subtraction would wrap: first 5
        // and last 3 would give 4294967295 instead of 0.
        const unsigned count = last >= first ? last - first + 1 : 0;
        ProgressDisplay progress("Bootstraps", count);
        std::vector<BootstrapResult> results =
            runBootstraps(*network, copy, bootstrapData, settings, first, last, &progress);
        progress.finish();
        // Results are taken in bootstrap order, so for a job starting at 11 the result at k = 2 is
        // bootstrap 13. The edges are moved out, so results is not read afterwards.
        for (size_t k = 0; k < results.size(); ++k)
            done.push_back(JobBootstrap{first + static_cast<unsigned>(k), results[k].score,
                                        results[k].finalRandomState, std::move(results[k].edges)});
    }
    // Bootstrap i ran on seed s + i - 1: the run's seed moves on by the
    // whole count, and the generator stands where the last bootstrap left it.
    context->randomSeed = run.seed + bootstraps;
    // With an empty range there is no last bootstrap to take a state from, so the generator is
    // left alone.
    if (!done.empty()) seedRandom(done.back().finalRandomState);

    // A job stops here, before any averaging: its bootstraps go to the file, and the run that
    // merges the files adds up the totals.
    if (jobTotal != 0) {
        BootstrapJob job{run, jobNumber, jobTotal, first, last, std::move(done)};
        writeBootstrapJobFile(jobFileName, job);
        removeNetworkCopy(*context, name);
        return;
    }
    if (!likelihoodFileName.empty()) {
        std::string scores;
        for (const JobBootstrap& b : done) scores += cat(b.score, "\n");
        writeWholeFile(likelihoodFileName, scores);
    }
    for (const JobBootstrap& b : done) edgeTotals.addNetwork(b.edges);
    edgeTotals.finishBootstraps(bootstraps);
    finish();
    removeNetworkCopy(*context, name);
    // Must follow finish(), which may have just estimated the threshold passed on here.
    if (!igraphFilePrefix.empty()) writeAverageNetworkRCode(threshold, averageNetworkFileName, igraphFilePrefix);
}

// Weighs each enumerated loop-free network by exp(score - reference), the reference coming from a
// search made first. The network's score type is swapped for BIC throughout and put back at the
// end.
void AverageNetworksTask::scoreMethod() {
    network = &findNetwork();
    const ScoreType scoreType = network->scoreType;
    network->scoreType = ScoreType::BIC;

    SearchNetworkModelsTask search;
    search.networkName = networkName;
    search.context = context;
    search.randomRestarts = randomRestarts;
    search.jitterRestarts = jitterRestarts;
    search.doTask();
    // The score after the search is the zero point, which keeps exp() in range: with a reference
    // of -1000, a network scoring -1002 weighs exp(-2), about 0.135, where exp(-1002) would
    // underflow to 0.
    scoreOffset = -network->calculateScore();

    SearchScoring& scoring = searchScoringOf(*network);
    network->setFirstEnumeratedNetwork();
    scoring.calculateSearchScore();
    // The step to the next network sits outside the loop test, so a network with a loop is passed
    // over without ending the enumeration.
    bool more = true;
    do {
        if (!network->hasLoop()) {
            ++networksCounted;
            const double s = network->calculateScore();
            double weight = 0;
            // A score that is not finite gives weight 0, which keeps NaN and infinity out of the
            // sum; the network still counts in networksCounted.
            if (std::isfinite(s)) {
                weight = std::exp(s + scoreOffset);
                totalWeight += weight;
            }
            edgeTotals.addNetwork(networkShares(*network, weight));
        }
        setNextEnumeratedNetworkRescored(*network, scoring, more);
    } while (more);

    edgeTotals.finishWeights(totalWeight);
    finish();
    if (!igraphFilePrefix.empty()) writeAverageNetworkRCode(threshold, averageNetworkFileName, igraphFilePrefix);
    // Restored last, so the average is built under BIC but outputResults reports it under the
    // network's own score type.
    network->scoreType = scoreType;
}

// The average network file, the threshold and the average network.
void AverageNetworksTask::finish() {
    const bool byVariableName = !useScoreMethod;
    // Called even when no file name is set, because the threshold estimate needs the strengths it
    // returns.
    const std::vector<double> strengths =
        edgeTotals.writeAverageNetworkFile(averageNetworkFileName, *network, byVariableName);
    if (!thresholdSet) threshold = estimateThreshold(strengths);
    edgeTotals.buildAverageNetwork(*network, threshold, byVariableName);
}

void AverageNetworksTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    if (useScoreMethod && useWeightMethod)
        print("Weighted method: not used, the network score method weighs every network by its score\n");
    if (!useScoreMethod) {
        print(cat("Number of bootstrap iterations: ", bootstraps, "\n"));
        print(cat("Random restarts: ", randomRestarts, "\n"));
        print(cat("Random jitter restarts: ", jitterRestarts, "\n"));
    }
    // A job has built no average network and no threshold, so there is nothing further to report.
    if (jobTotal != 0) {
        print(cat("Bootstraps ", jobFirst_, " to ", jobLast_, " (job ", jobNumber, " of ", jobTotal,
                  ") output to job file: ", jobFileName, "\n"));
        return;
    }
    if (!averageNetworkFileName.empty()) print(cat("Average network output to file: ", averageNetworkFileName, "\n"));
    if (!likelihoodFileName.empty())
        print(cat("Likelihoods of separate bootstrap networks output to file: ", likelihoodFileName, "\n"));
    if (!igraphFilePrefix.empty()) print(cat("R code to plot average network: ", igraphFilePrefix, ".R\n"));
    print(cat(thresholdSet ? "Set edge threshold: " : "Estimated edge threshold: ", threshold, "\n"));
    print(cat("Network structure (after above threshold): ", network->getStructureString(300), "\n"));
    print(cat("Network score type: ", network->getScoreTypeName(), "\n"));
    if (network->scoreFix != ScoreFix::None) print(cat("Network score fix: ", network->getScoreFixName(), "\n"));
    if (network->hasLoop()) print("The network contains a loop!\n");
    if (network->isValid()) print(cat("Network score = ", network->calculateScore(), "\n"));
    else print("The network is not valid!\n");
}

void AverageNetworksTask::registerOptions(OptionRegistry& registry) {
    using T = AverageNetworksTask;
    size_t type = registry.addTaskType("-average-networks", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addString<T>(type, "-average-networks-file", &T::averageNetworkFileName);
    registry.addString<T>(type, "-average-networks-fam-file", &T::familyFileName);
    registry.addString<T>(type, "-average-networks-igraph-file-prefix", &T::igraphFilePrefix);
    // The flag, not the value, marks a threshold as given, so an explicit 0 is kept rather than
    // replaced by an estimate.
    registry.add<T>(type, "-average-networks-threshold", [](T& t, OptionReader& r) {
        t.threshold = r.nextDoubleValue();
        t.thresholdSet = true;
    });
    registry.addInt<T>(type, "-average-networks-bootstraps", &T::bootstraps);
    registry.addInt<T>(type, "-average-networks-random-restarts", &T::randomRestarts);
    registry.addInt<T>(type, "-average-networks-jitter-restarts", &T::jitterRestarts);
    registry.addString<T>(type, "-average-networks-likelihood-file", &T::likelihoodFileName);
    registry.addFlag<T>(type, "-average-networks-use-score-method", &T::useScoreMethod);
    registry.addFlag<T>(type, "-average-networks-use-weight-method", &T::useWeightMethod);
    registry.addJob<T>(type, "-average-networks-job", &T::jobNumber, &T::jobTotal);
    registry.addString<T>(type, "-average-networks-job-file", &T::jobFileName);
    // The first value is read unconditionally and further plain values follow it; giving the
    // option again appends to the list.
    registry.add<T>(type, "-average-networks-merge-files", [](T& t, OptionReader& r) {
        t.mergeFileNames.push_back(r.nextStringValue());
        while (r.hasPlainValueAhead()) t.mergeFileNames.push_back(r.nextStringValue());
    });
}

}  // namespace tarnwick
