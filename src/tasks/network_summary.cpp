/*
 * Prints the node, edge and data counts that close a network's summary.
 */
#include "tasks/network_summary.hpp"

#include "frame/output.hpp"
#include "frame/text.hpp"

namespace tarnwick {

void printNodeAndEdgeCounts(const NodeCounts& c) {
    std::string line = cat("Total number of nodes: ", c.totalNodes(), " (Discrete: ", c.discrete, " | Factor: ", c.factors,
                           " | Continuous: ", c.continuous);
    // The bracket is closed only after this optional part, so it ends the line in both cases.
    if (c.noData != 0) line += cat(" | No data: ", c.noData);
    print(line + ")\n");
    print(cat("Total number of edges: ", c.edges, "\n"));
}

void printDataAtEachNode(Network& network) {
    // Each set bit is one excluded individual: with 100 individuals and 8 bits set, 92 and 8 are
    // printed.
    const std::shared_ptr<const BitVector> excluded = network.buildExcludedIndividuals();
    const size_t missing = excluded->count();
    print(cat("Total data at each node: ", excluded->size() - missing, "\n"));
    print(cat("Missing data at each node: ", missing, "\n"));
}

}  // namespace tarnwick
