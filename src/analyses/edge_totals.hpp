#pragma once
// Edge support summed over networks, and what an average network is made of.
//
// An edge key is the two display names joined by a tab, the byte-wise smaller
// name first; its direction counts the edge from the first name to the
// second. One network contributes an EdgeShare per key: for a bootstrap
// network the share of its equivalence class that joins the two nodes (or
// the mean significance, weighted) and the share that points first to
// second; for an enumerated network (score method) its weight, on the first
// value for a forward edge and on the second for a backward one.
//
// Contributions are added in the order they are given, so a caller that
// adds networks in a fixed order gets sums that do not depend on where or
// when each network was found.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "network/network.hpp"

namespace tarnwick {

struct EdgeShare {
    std::string key;
    double strength = 0;
    double direction = 0;
};

// The key of the edge between two display names, and whether an edge from
// `parent` to `child` runs from the key's first name to its second.
std::string edgeKey(const std::string& a, const std::string& b);
bool isForward(const std::string& parent, const std::string& child);

// The edges of a network as structure strings show them (factor level
// parents left out), by display name: each edge's key and direction.
template <class F>
void forEachShownEdge(const Network& network, F&& f);

class EdgeTotals {
public:
    // A network's shares: each key's values added to its totals (a new key
    // starts at them), and the key's network count raised by 1.
    void addNetwork(const std::vector<EdgeShare>& shares);

    // Bootstrapping: strength = strength sum / bootstraps and direction =
    // direction sum / the key's network count.
    void finishBootstraps(unsigned bootstraps);
    // Score method: with totals (a, b), strength = (a + b) / totalWeight and
    // direction = a / (a + b); a key whose every network weighed 0 gets
    // direction 0.5, for no preference, rather than 0/0, and when no network
    // weighed anything (every score not finite) every strength is 0.
    void finishWeights(double totalWeight);

    // Keys by strength, largest first; equal strengths in descending key order.
    std::vector<const std::map<std::string, EdgeShare>::value_type*> fileOrder() const;

    // Writes the average network file (when fileName is not empty) with the
    // header and one row per key in file order, the row's nodes swapped when
    // the direction is below 0.5; returns the strengths in file order. The
    // key's names are the nodes' variable names (byVariableName: the keys of
    // a copy, whose nodes display the source's variable names) or their
    // display names; the rows show display names.
    std::vector<double> writeAverageNetworkFile(const std::string& fileName, const Network& network,
                                                bool byVariableName) const;

    // Replaces the network's edges by the edges whose strength is above the
    // threshold, in key order: first -> second when the direction is at
    // least 0.5, else second -> first. Neither loops nor constraints are checked.
    void buildAverageNetwork(Network& network, double threshold, bool byVariableName) const;

    bool empty() const { return totals_.empty(); }
    const std::map<std::string, EdgeShare>& totals() const { return totals_; }
    const std::map<std::string, unsigned>& networkCounts() const { return networkCounts_; }

private:
    std::map<std::string, EdgeShare> totals_;   // key -> (strength, direction)
    std::map<std::string, unsigned> networkCounts_;
};

// The nodes by the names keys give them (variable names, or display names),
// factor level nodes left out.
std::map<std::string, const Node*> nodesByKeyName(const Network& network, bool byVariableName);

template <class F>
void forEachShownEdge(const Network& network, F&& f) {
    for (const auto& [id, child] : network.nodes) {
        if (child->isFactorLevel()) continue;
        const std::string childName = child->getDisplayName();
        for (const auto& [pid, parent] : child->parents) {
            if (parent->isFactorLevel()) continue;
            const std::string parentName = parent->getDisplayName();
            f(edgeKey(parentName, childName), isForward(parentName, childName), *parent, *child);
        }
    }
}

}  // namespace tarnwick
