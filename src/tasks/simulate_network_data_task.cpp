/*
 * Draws node data from a network, either a copy of a registered one or one built from a parameter
 * file, and can then blank some values and apply white and black lists of edges. doTask picks the
 * source and leaves the result in simulationNetwork, which the later steps and the report share.
 * The order matters: data are drawn before the edge lists are applied, and the list of excluded
 * individuals is rebuilt last. counts is taken when the network is built and again when the lists
 * have been applied, so the report shows the final edges.
 */
#include "tasks/simulate_network_data_task.hpp"

#include <limits>
#include <memory>

#include "analyses/network_simulation.hpp"
#include "analyses/simulation_parameter_file.hpp"
#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/io/node_edge_list_reader.hpp"
#include "network/scorable_network.hpp"
#include "network/score_names.hpp"
#include "tasks/network_copies.hpp"
#include "tasks/network_summary.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

void SimulateNetworkDataTask::announce() {
    printTaskName();
    print("Simulating network data\n");
}

void SimulateNetworkDataTask::doTask() {
    if (!networkName.empty() && !parameterFileName.empty())
        fatalError("Choose either a network or a network parameter file to simulate network node data!");
    // With neither name given, buildFromNetwork runs and findNetwork settles which network is
    // used.
    if (!parameterFileName.empty()) buildFromParameterFile();
    else buildFromNetwork();
    simulationNetwork->setEdgeTypes({});

    // This list stands as it is only when neither edge lists nor missing data follow; otherwise it
    // is replaced below.
    excludedIndividuals_ = simulateIndividuals(*simulationNetwork, numberOfSimulations, snpIntegers);
    imposeMissingData(context->allNodeData(), missingData);
    const bool listsGiven = !whitelistFileName.empty() || !blacklistFileName.empty();
    if (listsGiven) applyEdgeLists();
    // The list of excluded individuals describes the data as they are left.
    if (listsGiven || !missingData.empty())
        excludedIndividuals_ = simulationNetwork->buildExcludedIndividuals();
}

void SimulateNetworkDataTask::buildFromNetwork() {
    sourceNetwork = &findNetwork();
    if (sourceNetwork->kind() == NetworkKind::Deal) fatalError("A deal network may not be used to simulete data!");
    // A network over loaded data is fitted to them before it is simulated
    // from, which needs at least two individuals.
    if (sourceNetwork->noDataNodes.empty()) {
        context->allNodeData().checkDataSizes();
        requireIncludedIndividuals(*sourceNetwork, *sourceNetwork->buildExcludedIndividuals());
    }
    // Simulation, edge lists and report all use the copy, not sourceNetwork.
    simulationNetwork = &makeNetworkCopy(*context, *sourceNetwork, name, newData);
    counts = simulationNetwork->countNodesAndEdges();
    // This task's value replaces whatever the copy came with.
    simulationNetwork->imaginarySampleSize = imaginarySampleSize;
}

void SimulateNetworkDataTask::buildFromParameterFile() {
    AllNodeData& store = context->allNodeData();
    // The score type and score fix options act only on this path; a copied network is made without
    // them.
    auto network = std::make_unique<NetworkBNLearn>(&store, parseScoreType(scoreTypeName), parseScoreFix(scoreFixName));
    // The plain pointer is taken before the unique_ptr is moved into the context at the end, after
    // which network is empty and simulationNetwork is the way to reach the object.
    simulationNetwork = network.get();
    // Takes the current number and advances the counter, so the next data input gets a different
    // one.
    const unsigned dataInputNumber = context->nextDataInputNumber++;
    readSimulationParameterFile(parameterFileName, *network, dataInputNumber);
    network->resetExcludedIndividuals(numberOfSimulations);
    counts = network->countNodesAndEdges();
    network->imaginarySampleSize = imaginarySampleSize;
    // Registered last, so that a parameter file that fails to read leaves no half built network
    // under this name.
    context->addNetwork(name, std::move(network));
}

// The white and black lists shape the network that later tasks work on, as
// the input-network task applies them to the network it reads. They act
// after the data are drawn: the data come from the network as given.
void SimulateNetworkDataTask::applyEdgeLists() {
    if (!whitelistFileName.empty()) readNodeEdgeListFile(whitelistFileName, ListFileRole::whitelist, *simulationNetwork);
    if (!blacklistFileName.empty()) readNodeEdgeListFile(blacklistFileName, ListFileRole::blacklist, *simulationNetwork);
    // Both lists are read before they are applied together.
    simulationNetwork->applyWhiteAndBlackLists();
    // The lists may have changed the edges, so the counts taken at build time are out of date.
    counts = simulationNetwork->countNodesAndEdges();
}

void SimulateNetworkDataTask::outputResults() {
    Network& network = *simulationNetwork;
    if (!networkName.empty()) print(cat("Data simulation network given by network: ", networkName, "\n"));
    print(cat("Number of simulations: ", numberOfSimulations, "\n"));
    if (!parameterFileName.empty()) print(cat("Parameter file name: ", parameterFileName, "\n"));
    print(cat("Network: ", name, "\n"));
    print(cat("Network type: ", network.getNetworkType(), "\n"));
    if (network.kind() != NetworkKind::Deal) {
        print(cat("Network score type: ", network.getScoreTypeName(), "\n"));
        if (network.scoreFix != ScoreFix::None) print(cat("Network score fix: ", network.getScoreFixName(), "\n"));
    }
    if (!blacklistFileName.empty()) print(cat("Blacklist network file: ", blacklistFileName, "\n"));
    if (!whitelistFileName.empty()) print(cat("Whitelist network file: ", whitelistFileName, "\n"));
    printNodeAndEdgeCounts(counts);
    print(cat("Network Structure: ", network.getStructureString(300), "\n"));
    if (network.hasLoop()) print("The network contains a loop!\n");
    if (network.scoreType == ScoreType::Bayes || network.kind() == NetworkKind::Deal)
        print(cat("Imaginary sample size: ", network.imaginarySampleSize, "\n"));
    if (!network.noDataNodes.empty()) print("The network has nodes with no data\n");
    // Both figures come from the one list of excluded individuals, not from a count at each node.
    print(cat("Total data at each node: ", excludedIndividuals_->size(), "\n"));
    print(cat("Missing data at each node: ", excludedIndividuals_->count(), "\n"));
}

void SimulateNetworkDataTask::registerOptions(OptionRegistry& registry) {
    using T = SimulateNetworkDataTask;
    size_t type = registry.addTaskType("-simulate-network-data", [] { return std::make_unique<T>(); });
    registry.addNameAndNetworkName<T>(type);
    registry.addInt<T>(type, "-simulate-network-data-no-sims", &T::numberOfSimulations);
    registry.addString<T>(type, "-simulate-network-data-parameter-file", &T::parameterFileName);
    registry.addFlag<T>(type, "-simulate-network-data-snp-integers", &T::snpIntegers);
    registry.addString<T>(type, "-simulate-network-data-whitelist-file", &T::whitelistFileName);
    registry.addString<T>(type, "-simulate-network-data-blacklist-file", &T::blacklistFileName);
    registry.addPositive<T>(type, "-simulate-network-data-imaginary-sample-size", &T::imaginarySampleSize);
    registry.addString<T>(type, "-simulate-network-data-score", &T::scoreTypeName);
    registry.addString<T>(type, "-simulate-network-data-score-fix", &T::scoreFixName);
    // "n variable" and "p variable": the number first, then the name.
    registry.add<T>(type, "-simulate-network-data-missing-first", [](T& t, OptionReader& r) {
        // Read into a local first, so that the number is taken before the name. "50 height" sets
        // first["height"] to 50; giving the same variable again overwrites it, and another
        // variable adds an entry.
        const auto n = static_cast<unsigned>(r.nextCountValue(std::numeric_limits<unsigned>::max()));
        t.missingData.first[r.nextStringValue()] = n;
    });
    registry.add<T>(type, "-simulate-network-data-missing-last", [](T& t, OptionReader& r) {
        const auto n = static_cast<unsigned>(r.nextCountValue(std::numeric_limits<unsigned>::max()));
        t.missingData.last[r.nextStringValue()] = n;
    });
    registry.add<T>(type, "-simulate-network-data-missing-prob", [](T& t, OptionReader& r) {
        const double p = r.nextDoubleValue();
        // The negated form also turns away NaN, for which both comparisons are false; 0 and 1
        // themselves pass. The test comes before the name is read, while the last value taken is
        // still the number.
        if (!(p >= 0 && p <= 1)) r.badValue(r.valuesTaken().back(), "is not a probability from 0 to 1");
        t.missingData.probability[r.nextStringValue()] = p;
    });
}

}  // namespace tarnwick
