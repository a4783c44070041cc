#pragma once
// Small graphs for the network tests: continuous variables with one value
// each, factors with one further level, and networks over them with named edges.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/all_node_data.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "support/test_data.hpp"

namespace tarnwick::testing {

using Edges = std::vector<std::pair<std::string, std::string>>;

// Continuous variables of one data input, with one value each, numbered in the order given.
inline void addVariables(AllNodeData& store, const std::vector<std::string>& names, unsigned input = 1) {
    for (const std::string& name : names) addCts(store, name, {0.0}, input);
}

// A factor `name` with its main variable and one further level variable "<name> x".
inline void addFactor(AllNodeData& store, const std::string& name) { addFactor(store, name, {"x"}, 1, {0.0}, {1.0}); }

// A network over every variable of the store, every edge type allowed, with the edges given.
inline std::unique_ptr<NetworkBNLearn> makeNetwork(AllNodeData& store, const Edges& edges, ScoreType scoreType = ScoreType::BIC,
                                                   ScoreFix scoreFix = ScoreFix::None) {
    auto network = std::make_unique<NetworkBNLearn>(&store, scoreType, scoreFix);
    for (const auto& [number, data] : store.all()) network->addNode(data->name);
    network->setEdgeTypes({});
    for (const auto& [from, to] : edges) network->addEdgeByName(from, to);
    return network;
}

}  // namespace tarnwick::testing
