#pragma once
// The input-network task: builds a network from a node and edge list file, a
// structure string file or igraph files, or as a network without edges over
// every loaded variable; attaches its edge constraints and prints a summary.
// The network is registered under the task's name.

#include <map>
#include <set>
#include <string>
#include <utility>

#include "network/network.hpp"
#include "tasks/task.hpp"

namespace tarnwick {

class OptionRegistry;

using NamePair = std::pair<std::string, std::string>;

class InputNetworkTask : public Task {
public:
    void announce() override;
    void initialise() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    // Mode 1 reads the network structure, 2 the white list, 3 the black list;
    // the network is created and registered first when the task has none.
    void createOrFillNetwork(int mode);
    // The task's network, of the kind, score type and score fix the options give.
    void createNetwork();
    void readListFile(int mode);
    void readStructureFile();
    void readIgraphFiles();

    // Options.
    std::string networkType = "bnlearn";
    std::string networkFile;
    std::string structureFile;
    std::string igraphPrefix;
    bool emptyNetwork = false;
    bool usingImputedData = false;
    std::string whitelistFile;
    std::string blacklistFile;
    double imaginarySampleSize = 10.0;
    std::string scoreTypeName = "BIC";
    std::string scoreFixName;
    std::set<std::string> noParentNodeNames;
    std::set<std::string> noChildNodeNames;
    std::set<NamePair> blacklistEdgeTypes;
    std::map<NamePair, double> edgeProbabilityOptions;
    std::map<NamePair, double> edgeTypeProbabilityOptions;

    // Set while running. The network belongs to the task context.
    Network* network = nullptr;
    NodeCounts counts;
};

}  // namespace tarnwick
