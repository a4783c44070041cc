#pragma once
// The output-network task: writes a registered network (the named one, or
// the previous one) to files: the node and edge list, the structure string,
// the igraph node and edge files with an R script that plots them, the list
// of networks equivalent to it, and the data of its nodes.

#include <string>

#include "data/node_data_writer.hpp"
#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class Network;

class OutputNetworkTask : public NetworkTask {
public:
    void initialise() override;
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    // The igraph node and edge files and the R script, named from igraphPrefix.
    void writeIgraphFiles();

    // Options. The node and edge list file becomes "network.dat" when neither
    // it nor an igraph prefix is given.
    std::string networkFile;
    std::string structureFile;
    std::string igraphPrefix;
    std::string equivalentNetworksFile;
    std::string nodeDataFilePrefix;
    bool nodeDataBedFile = false;
    unsigned startIndividual = 0;   // 0: the first individual
    unsigned endIndividual = 0;     // 0: the last individual
    unsigned jobNumber = 0;         // job i of jobTotal; 0: no jobs
    unsigned jobTotal = 0;

    // Set while running. The network belongs to the task context.
    Network* network = nullptr;
    unsigned equivalentNetworkCount = 0;
    NodeDataFilesWritten nodeDataFilesWritten;
    bool networkHasLoop = false;
    bool jobShareEmpty = false;   // more jobs than individuals left this job none
};

}  // namespace tarnwick
