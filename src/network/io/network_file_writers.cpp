// The files a network is written to: the node and edge list and the igraph
// node and edge files. Nodes go in id order and parents in id order; factor
// level nodes stand for their factor, which is written once by its main node.

#include <string>

#include "frame/fatal_error.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "network/edge_tests.hpp"
#include "network/network.hpp"

namespace tarnwick {

void Network::writeNetworkFile(const std::string& fileName) const {
    OutputFile file(fileName);
    std::string line;
    for (const auto& [id, node] : nodes) {
        if (node->isFactorLevel()) continue;
        line = node->getDisplayName();
        line += '\n';
        file << line;
    }
    for (const auto& [id, node] : nodes) {
        if (node->isFactorLevel()) continue;
        const std::string child = node->getDisplayName();
        for (const auto& [parentId, parent] : node->parents) {
            if (parent->isFactorLevel()) continue;
            line = parent->getDisplayName();
            line += ' ';
            line += child;
            line += '\n';
            file << line;
        }
    }
    file.close();
}

void Network::writeIgraphNodesFile(const std::string& fileName) const {
    OutputFile file(fileName);
    file << "id name type fileno\n";
    for (const auto& [id, node] : nodes) {
        if (node->isFactorLevel()) continue;
        file << cat(id, " ", node->getDisplayName(), " ", node->isFactor() ? std::string("f") : node->getTypeCode(), " ",
                    node->getDataInputNumber(), "\n");
    }
    file.close();
}

void Network::writeIgraphEdgesFile(const std::string& fileName) {
    calculateEdgeTests(*this);
    // Every parent must have its test before anything is written, so that a
    // failure leaves no half-written file behind.
    for (const auto& [id, node] : nodes) {
        bool complete = node->edgeTests.size() == node->parents.size();
        for (auto p = node->parents.begin(); complete && p != node->parents.end(); ++p)
            complete = node->edgeTests.count(p->first) != 0;
        if (!complete) fatalError("Problem calculating edge signifiances!");
    }
    OutputFile file(fileName);
    file << "from to chisq\n";
    for (const auto& [id, node] : nodes) {
        for (const auto& [parentId, parent] : node->parents) {
            if (parent->isFactorLevel()) continue;
            file << cat(parentId, " ", id, " ", node->edgeTests.at(parentId).chiSquare, "\n");
        }
    }
    file.close();
}

}  // namespace tarnwick
