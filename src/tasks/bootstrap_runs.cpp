/*
 * Runs a range of bootstraps on a set of workers, each of which mirrors the copy once and reuses
 * that mirror for every bootstrap it is handed. The workers are built one after another before the
 * parallel loop starts, and each result goes into the slot of its own item. A run reseeds,
 * resamples and resets the edges before it searches, so the order in which a worker gets its items
 * does not matter.
 */
#include "tasks/bootstrap_runs.hpp"

#include <algorithm>
#include <memory>

#include "analyses/edge_shares.hpp"
#include "analyses/network_copy.hpp"
#include "data/all_node_data.hpp"
#include "frame/parallel_items.hpp"
#include "frame/progress_display.hpp"
#include "frame/random.hpp"
#include "frame/thread_count.hpp"
#include "models/search_scoring.hpp"
#include "network/network.hpp"
#include "tasks/network_copies.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

namespace {

// What one thread works with: a store and registry of its own holding a
// mirror of the copy, the mirror's bootstrap data, and the search.
struct BootstrapWorker {
    TaskContext context;
    Network* copy = nullptr;
    BootstrapData data;
    SearchNetworkModelsTask search;

    BootstrapWorker(const Network& source, const Network& sharedCopy, const BootstrapData& shared,
                    const BootstrapSettings& settings) {
        std::unique_ptr<Network> mirror = mirrorNetwork(sharedCopy, context.allNodeData());
        // The plain pointer is taken before the move, because the context holds the network from
        // then on.
        copy = mirror.get();
        context.addNetwork(settings.copyName, std::move(mirror));
        data.familyFileName = shared.familyFileName;
        data.familyCount = shared.familyCount;
        data.familyOfIndividual = shared.familyOfIndividual;
        data.familyIds = shared.familyIds;
        setUpBootstrapData(data, *copy, source, shared.includeMissing, 0);
        search.name = settings.copyName;
        search.networkName = settings.copyName;
        search.context = &context;
        search.randomRestarts = settings.randomRestarts;
        search.jitterRestarts = settings.jitterRestarts;
    }

    BootstrapResult run(const Network& source, const BootstrapSettings& settings, unsigned bootstrap) {
        // The seed follows from the bootstrap's number alone: with startSeed 500, bootstrap 1 gets
        // 500 and bootstrap 3 gets 502, whichever worker runs it.
        seedRandom(settings.startSeed + (bootstrap - 1));
        drawBootstrapSample(data, *copy);
        // Clearing comes before the constraints, which bring the whitelisted edges with them; the
        // other order would delete those edges.
        copy->removeAllEdges();
        copy->copyConstraintsWithPrefix(source, settings.copyName + "-");
        search.doTask();
        BootstrapResult result;
        result.score = searchScoringOf(*copy).sumNodeScores();
        result.edges = classEdgeShares(*copy, settings.copyName + "-", settings.weighted);
        result.finalRandomState = randomState();
        return result;
    }
};

}  // namespace

std::vector<BootstrapResult> runBootstraps(const Network& source, const Network& copy, const BootstrapData& data,
                                           const BootstrapSettings& settings, unsigned first, unsigned last,
                                           ProgressDisplay* progress) {
    std::vector<BootstrapResult> results;
    // Must precede the subtraction, which is unsigned and would wrap to a huge count.
    if (last < first) return results;
    const size_t count = static_cast<size_t>(last - first) + 1;
    results.resize(count);
    // No more workers than items: 3 bootstraps with 8 threads build 3 mirrors.
    const unsigned threads = static_cast<unsigned>(std::min<size_t>(threadCount(), count));
    std::vector<std::unique_ptr<BootstrapWorker>> workers(threads);
    for (auto& w : workers) w = std::make_unique<BootstrapWorker>(source, copy, data, settings);
    forEachItem(count, threads, [&](unsigned worker, size_t item) {
        // A bootstrap that shares the machine with others searches on its own thread alone.
        ThreadLimit limit(threads > 1 ? 1 : 0);
        results[item] = workers[worker]->run(source, settings, first + static_cast<unsigned>(item));
        if (progress) progress->advance();
    });
    return results;
}

}  // namespace tarnwick
