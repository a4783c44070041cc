/*
 * Filters the network's id-ordered nodes by data type in one pass. Nodes without data or of
 * another type are skipped, so an entry's index need not be its node's position.
 */
#include "network/network_variables.hpp"

#include "data/data.hpp"
#include "network/network.hpp"

namespace tarnwick {

VariablesToWrite variablesToWrite(const Network& network) {
    VariablesToWrite variables;
    for (const auto& [id, node] : network.nodes) {
        const Data* d = node->getData();
        if (d && (d->dataType == DataType::Discrete || d->dataType == DataType::Continuous))
            variables.push_back(VariableToWrite{id, d, node->getDisplayName()});
    }
    return variables;
}

}  // namespace tarnwick
