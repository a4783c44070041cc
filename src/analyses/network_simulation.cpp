#include "analyses/network_simulation.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "analyses/factor_simulation.hpp"
#include "analyses/simulation_plan.hpp"
#include "data/data.hpp"
#include "frame/fatal_error.hpp"
#include "network/network.hpp"
#include "nodes/node.hpp"

namespace tarnwick {

namespace {

// No further individual is drawn once this many have been counted.
constexpr unsigned kFurtherIndividualLimit = 100000;

void reserveValues(Network& network, size_t more) {
    for (auto& [id, node] : network.nodes) {
        Data* data = node->getData();
        const size_t total = data->getNumberOfValues() + more;
        if (auto* d = dynamic_cast<DiscreteData*>(data)) d->values.reserve(total);
        else if (auto* c = dynamic_cast<CtsData*>(data)) c->values.reserve(total);
        data->missing.reserve(total);
    }
}

bool lastIndividualComplete(const std::vector<Node*>& order) {
    for (Node* node : order) {
        const BitVector& missing = node->getData()->missing;
        if (!missing.empty() && missing[missing.size() - 1]) return false;
    }
    return true;
}

// Draws one individual, through the plan when there is one, else node by
// node with the network's factors drawn whole; true when it is complete.
bool simulateOne(const std::vector<Node*>& order, SimulationPlan* plan, FactorDraws& factors, bool snpIntegers) {
    if (plan) return plan->simulateIndividual(snpIntegers);
    if (factors.empty()) {
        for (Node* node : order) node->simulateValue(snpIntegers);
    } else {
        for (Node* node : order) {
            if (factors.passesOver(node)) continue;
            if (factors.drawsAt(node)) factors.draw(node);
            else node->simulateValue(snpIntegers);
        }
    }
    return lastIndividualComplete(order);
}

}  // namespace

std::vector<Node*> simulationOrder(const Network& network) {
    // The passes place a node in pass P(v) = max(1, max over its parents u of
    // P(u) + (1 when u comes after v in id order)): a parent placed earlier in
    // the same pass lets the node follow at once, a parent with a larger id
    // only in the next pass. Parents are resolved before children (the
    // network's nodes in dependency order), and the order is by pass, then id.
    std::map<unsigned, std::vector<unsigned>> children;
    std::map<unsigned, unsigned> unresolvedParents;
    std::vector<unsigned> ready;
    for (const auto& [id, node] : network.nodes) {
        unresolvedParents[id] = static_cast<unsigned>(node->parents.size());
        for (const auto& [parentId, parent] : node->parents) children[parentId].push_back(id);
        if (node->parents.empty()) ready.push_back(id);
    }
    std::map<unsigned, unsigned> pass;
    while (!ready.empty()) {
        const unsigned id = ready.back();
        ready.pop_back();
        unsigned p = 1;
        for (const auto& [parentId, parent] : network.nodes.at(id)->parents)
            p = std::max(p, pass.at(parentId) + (parentId > id ? 1u : 0u));
        pass[id] = p;
        for (unsigned child : children[id])
            if (--unresolvedParents[child] == 0) ready.push_back(child);
    }
    if (pass.size() != network.nodes.size()) fatalError("Loop detected in network while trying to simulate network data!\n");
    std::vector<std::pair<unsigned, unsigned>> byPass;
    byPass.reserve(pass.size());
    for (const auto& [id, p] : pass) byPass.emplace_back(p, id);
    std::sort(byPass.begin(), byPass.end());
    std::vector<Node*> order;
    order.reserve(byPass.size());
    for (const auto& [p, id] : byPass) order.push_back(network.nodes.at(id).get());
    return order;
}

std::shared_ptr<const BitVector> simulateIndividuals(Network& network, unsigned count, bool snpIntegers,
                                               SimulationCounts* counts) {
    const std::vector<Node*> order = simulationOrder(network);
    FactorDraws factors(network, order);
    std::unique_ptr<SimulationPlan> plan = factors.empty() ? SimulationPlan::make(order) : nullptr;
    reserveValues(network, count);
    for (unsigned i = 0; i < count; ++i) simulateOne(order, plan.get(), factors, snpIntegers);
    std::shared_ptr<const BitVector> excluded = network.buildExcludedIndividuals();

    // Individuals with a value that could not be simulated are kept; further
    // ones are drawn until enough are complete. Checking each new individual's
    // own flags counts exactly what rebuilding the list after each would.
    size_t complete = excluded->size() - excluded->count();
    unsigned added = 0;
    if (!network.nodes.empty() && complete < excluded->size()) {
        for (unsigned further = 1; complete < count && further < kFurtherIndividualLimit; ++further) {
            ++added;
            if (simulateOne(order, plan.get(), factors, snpIntegers)) ++complete;
        }
        if (added > 0) excluded = network.buildExcludedIndividuals();
    }
    if (plan) plan->finish();
    if (counts) *counts = SimulationCounts{count, added, static_cast<unsigned>(complete)};
    return excluded;
}

}  // namespace tarnwick
