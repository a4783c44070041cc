/*
 * Writes a network to files in the formats the options ask for, and the data of its nodes if
 * wanted. initialise() settles which individuals are written, doTask() finds the network and
 * writes each requested file, and outputResults() reports them. The report relies on what doTask()
 * leaves in the fields: the network, its name, the file flags, the loop flag and the count of
 * equivalent networks.
 */
#include "network/network_variables.hpp"
#include "tasks/output_network_task.hpp"

#include <limits>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/io/r_plot_script.hpp"
#include "network/network.hpp"
#include "network/structure_string.hpp"
#include "tasks/individual_range.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

// Individuals are chosen either as a job's share or as a start and end range. A job number of 0
// means no job was given, as the job option refuses 0.
void OutputNetworkTask::initialise() {
    if (jobNumber != 0) {
        // A false result means that this job has no individuals. It is remembered so that the
        // summary can say so instead of printing a range.
        jobShareEmpty = !context->setJobSubset(jobNumber, jobTotal, startIndividual, endIndividual);
        return;
    }
    checkIndividualRange(context->allNodeData().numberOfIndividuals(), startIndividual, endIndividual, "output",
                         "-output-network-node-data-start-indiv", "-output-network-node-data-end-indiv");
}

void OutputNetworkTask::announce() {
    printTaskName();
    print("Outputting network\n");
}

void OutputNetworkTask::doTask() {
    // When no network name was given, this also stores the name of the network found in
    // networkName, which outputResults() prints.
    network = &findNetwork();
    // The default name applies when neither of these two formats is asked for. With only a
    // structure file given, network.dat is therefore written as well.
    if (networkFile.empty() && igraphPrefix.empty()) networkFile = "network.dat";

    if (!igraphPrefix.empty()) writeIgraphFiles();
    if (!networkFile.empty()) network->writeNetworkFile(networkFile);
    // All names are checked before the structure file is written, so a refused name leaves no
    // partial one. Files written by the steps above already exist by then.
    if (!structureFile.empty()) {
        // A name the structure string cannot hold would read back as other nodes.
        for (const auto& [id, node] : network->nodes)
            if (!node->isFactorLevel() && !isStructureStringName(node->getDisplayName()))
                fatalError(cat("The node name \"", node->getDisplayName(), "\" cannot stand in a structure string (it ",
                               "holds a \"[\", \"]\", \"|\", \":\" or a space), so the structure file ", structureFile,
                               " (option -output-network-file2) cannot be written!"));
        writeWholeFile(structureFile, network->getStructureString(0) + "\n");
    }
    // The returned flags tell which files were really written, and outputResults() lists only
    // those.
    if (!nodeDataFilePrefix.empty())
        nodeDataFilesWritten =
            writeNodeData(*network->allNodeData, variablesToWrite(*network), nodeDataFilePrefix, nodeDataBedFile,
                          startIndividual, endIndividual, jobNumber);
    if (!equivalentNetworksFile.empty()) {
        // Equivalent networks are only defined for a network without a loop.
        networkHasLoop = network->hasLoop();
        if (!networkHasLoop) {
            // The call needs a list to work with, but only the file and the returned count are
            // used here.
            std::vector<std::string> unused;
            equivalentNetworkCount = network->outputEquivalentNetworks(false, unused, equivalentNetworksFile);
        }
    }
}

// Derives four names from the prefix: "net" gives net-nodes.dat, net-edges.dat, net-plot.R and
// net.png. outputResults() builds the first three again by itself, so a change of ending must be
// made in both places.
void OutputNetworkTask::writeIgraphFiles() {
    // The edge tests fit every node, so every node needs data.
    context->allNodeData().checkDataSizes();
    // Must come before the edges file is written, since the edge tests fit the nodes on the
    // individuals that are not excluded.
    network->buildExcludedIndividuals();
    const std::string nodesFile = igraphPrefix + "-nodes.dat";
    const std::string edgesFile = igraphPrefix + "-edges.dat";
    network->writeIgraphEdgesFile(edgesFile);
    network->writeIgraphNodesFile(nodesFile);
    writeIgraphPlotScript(igraphPrefix + "-plot.R", nodesFile, edgesFile, igraphPrefix + ".png");
}

// Only reports: the files were written in doTask(), which must have run, as the network pointer is
// used unchecked.
void OutputNetworkTask::outputResults() {
    print(cat("Network: ", networkName, "\n"));
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    if (!igraphPrefix.empty()) {
        print("Network output to igraph files:\n");
        print(cat(" ", igraphPrefix, "-nodes.dat\n"));
        print(cat(" ", igraphPrefix, "-edges.dat\n"));
        print(cat("R code to plot network using igraph package: ", igraphPrefix, "-plot.R\n"));
    }
    if (!networkFile.empty()) print(cat("Network output to file: ", networkFile, "\n"));
    if (!structureFile.empty()) print(cat("Network output in bnlearn format to file: ", structureFile, "\n"));
    if (!equivalentNetworksFile.empty()) {
        if (networkHasLoop)
            print(cat("The network has a loop in it so a list of equivalent networks could not be output to file: ",
                      equivalentNetworksFile, "\n"));
        else
            print(cat("A list of ", equivalentNetworkCount,
                      equivalentNetworkCount < 2 ? " equivalent network is output to file: "
                                                 : " equivalent networks are output to file: ",
                      equivalentNetworksFile, "\n"));
    }

    const NodeDataFilesWritten& w = nodeDataFilesWritten;
    // Ends the summary when no node data was written, so a line that concerns the network as a
    // whole has to be printed above this point.
    if (nodeDataFilePrefix.empty() ||
        !(w.discrete || w.continuous || w.snpDiscrete || w.snpCts || w.binaryFileset))
        return;
    print("Node data output to files:\n");
    if (w.discrete) print(cat(" ", nodeDataFilePrefix, "-discrete.dat\n"));
    if (w.snpDiscrete) print(cat(" ", nodeDataFilePrefix, "-SNPs-discrete.dat\n"));
    if (w.continuous) print(cat(" ", nodeDataFilePrefix, "-cts.dat\n"));
    if (w.snpCts) print(cat(" ", nodeDataFilePrefix, "-SNPs-cts.dat\n"));
    if (w.binaryFileset) print(cat(" ", nodeDataFilePrefix, ".bed/.bim/.fam\n"));
    if (jobNumber != 0) print(cat("Job ", jobNumber, " of ", jobTotal, "\n"));
    // An empty share is tested first, because the start and end values describe no individuals in
    // that case. A start of 0 prints no range at all.
    if (jobShareEmpty) print("Individuals: none, as there are more jobs than individuals\n");
    else if (startIndividual != 0) print(cat("Individuals ", startIndividual, " to ", endIndividual, "\n"));
}

void OutputNetworkTask::registerOptions(OptionRegistry& registry) {
    using T = OutputNetworkTask;
    size_t type = registry.addTaskType("-output-network", [] { return std::make_unique<T>(); });
    // Builds both names from the task option, giving "-output-network-name" for the task and
    // "-output-network-network-name" for the network it works on.
    registry.addNameAndNetworkName<T>(type);
    // This option and the next fill the same field; the later one given wins.
    registry.addString<T>(type, "-output-network-file", &T::networkFile);
    registry.addString<T>(type, "-output-network-file1", &T::networkFile);
    registry.addString<T>(type, "-output-network-file2", &T::structureFile);
    registry.addString<T>(type, "-output-network-igraph-file-prefix", &T::igraphPrefix);
    registry.addString<T>(type, "-output-network-equivalent-networks-file", &T::equivalentNetworksFile);
    registry.addString<T>(type, "-output-network-node-data-file-prefix", &T::nodeDataFilePrefix);
    registry.addFlag<T>(type, "-output-network-node-data-bed-file", &T::nodeDataBedFile);
    registry.addInt<T>(type, "-output-network-node-data-start-indiv", &T::startIndividual);
    registry.addInt<T>(type, "-output-network-node-data-end-indiv", &T::endIndividual);
    // Takes two values: "2 5" sets job number 2 of 5 jobs. Both must be at least 1, which lets
    // initialise() read a job number of 0 as not given.
    registry.addJob<T>(type, "-output-network-node-data-job", &T::jobNumber, &T::jobTotal);
}

}  // namespace tarnwick
