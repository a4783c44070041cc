/*
 * Sums each network's edge shares per key, turns the sums into strengths and directions, and
 * writes or builds the average network from them. addNetwork fills totals_ and networkCounts_
 * together, so the two maps hold the same keys. Exactly one of the finish methods should then run,
 * once and after the last addNetwork, because it overwrites the raw sums in place. The file writer
 * and the network builder both read the finished values and turn a key back into nodes through
 * nodesByKeyName.
 */
#include "analyses/edge_totals.hpp"

#include <algorithm>

#include "frame/fatal_error.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"

namespace tarnwick {

// Both directions of an edge share one key: B -> A and A -> B both give "A\tB", and isForward
// tells them apart (false for B -> A).
std::string edgeKey(const std::string& a, const std::string& b) { return a < b ? a + "\t" + b : b + "\t" + a; }

bool isForward(const std::string& parent, const std::string& child) { return parent < child; }

void EdgeTotals::addNetwork(const std::vector<EdgeShare>& shares) {
    for (const EdgeShare& share : shares) {
        // A new key takes the share whole as its starting value, so only a key already present has
        // to be added to.
        auto [entry, added] = totals_.try_emplace(share.key, share);
        if (!added) {
            entry->second.strength += share.strength;
            entry->second.direction += share.direction;
        }
        ++networkCounts_[share.key];
    }
}

void EdgeTotals::finishBootstraps(unsigned bootstraps) {
    for (auto& [key, total] : totals_) {
        total.strength /= bootstraps;
        // The divisor is the number of networks that gave the key, not all bootstraps. With 4
        // bootstraps, two of them giving shares (0.8, 0.7) and (0.6, 0.5), strength is 1.4 / 4 =
        // 0.35 and direction 1.2 / 2 = 0.6.
        total.direction /= networkCounts_[key];
    }
}

void EdgeTotals::finishWeights(double totalWeight) {
    for (auto& [key, total] : totals_) {
        // Both sums are copied first because strength is overwritten before direction is worked
        // out. Sums of 3 and 1 with a total weight of 5 give strength 0.8 and direction 0.75.
        const double a = total.strength, b = total.direction;
        total.strength = totalWeight > 0 ? (a + b) / totalWeight : 0;
        total.direction = a + b == 0 ? 0.5 : a / (a + b);
    }
}

std::vector<const std::map<std::string, EdgeShare>::value_type*> EdgeTotals::fileOrder() const {
    std::vector<const std::map<std::string, EdgeShare>::value_type*> order;
    order.reserve(totals_.size());
    // The pointers lead into totals_, so the returned order must not outlive this object.
    for (const auto& entry : totals_) order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(), [](const auto* x, const auto* y) {
        if (x->second.strength != y->second.strength) return x->second.strength > y->second.strength;
        return x->first > y->first;
    });
    return order;
}

std::map<std::string, const Node*> nodesByKeyName(const Network& network, bool byVariableName) {
    std::map<std::string, const Node*> byName;
    // On a duplicate name emplace keeps the node met first.
    for (const auto& [id, node] : network.nodes)
        if (!node->isFactorLevel()) byName.emplace(byVariableName ? node->name : node->getDisplayName(), node.get());
    return byName;
}

namespace {

// The two names of a key.
std::pair<std::string, std::string> splitKey(const std::string& key) {
    const size_t tab = key.find('\t');
    return {key.substr(0, tab), key.substr(tab + 1)};
}

const Node& shownNode(const std::map<std::string, const Node*>& byName, const std::string& name) {
    auto it = byName.find(name);
    if (it == byName.end()) fatalError(cat("The network has no node \"", name, "\" for the average network!"));
    return *it->second;
}

const char* typeLetter(const Node& node) {
    if (node.getTypeCode() == "d") return "d";
    return node.isFactor() ? "f" : "c";
}

}  // namespace

std::vector<double> EdgeTotals::writeAverageNetworkFile(const std::string& fileName, const Network& network,
                                                        bool byVariableName) const {
    const auto byName = nodesByKeyName(network, byVariableName);
    std::vector<double> strengths;
    std::string text = "from\ttype1\tto\ttype2\tstrength\tdirection\n";
    for (const auto* entry : fileOrder()) {
        auto [from, to] = splitKey(entry->first);
        double direction = entry->second.direction;
        // A direction of 0.3 for the key's order becomes a swapped row with 0.7, so a written
        // direction is not below 0.5.
        if (direction < 0.5) {
            std::swap(from, to);
            direction = 1 - direction;
        }
        const Node& fromNode = shownNode(byName, from);
        const Node& toNode = shownNode(byName, to);
        text += cat(fromNode.getDisplayName(), "\t", typeLetter(fromNode), "\t", toNode.getDisplayName(), "\t",
                    typeLetter(toNode), "\t", entry->second.strength, "\t", direction, "\n");
        strengths.push_back(entry->second.strength);
    }
    if (!fileName.empty()) writeWholeFile(fileName, text);
    return strengths;
}

void EdgeTotals::buildAverageNetwork(Network& network, double threshold, bool byVariableName) const {
    const auto byName = nodesByKeyName(network, byVariableName);
    std::vector<std::pair<unsigned, unsigned>> edges;
    for (const auto& [key, total] : totals_) {
        // Written as a negated test so that a strength that is NaN is left out as well.
        if (!(total.strength > threshold)) continue;
        auto [first, second] = splitKey(key);
        const unsigned a = shownNode(byName, first).nodeId;
        const unsigned b = shownNode(byName, second).nodeId;
        if (total.direction >= 0.5) edges.emplace_back(a, b);
        else edges.emplace_back(b, a);
    }
    // Every name has been looked up by now, so an unknown one is reported before any old edge is
    // removed.
    network.removeAllEdges();
    for (const auto& [from, to] : edges) network.addEdge(from, to);
}

}  // namespace tarnwick
