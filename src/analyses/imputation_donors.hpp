#pragma once
// The donor search of imputation, for one individual at a time.
//
// The individual's missing nodes form impute groups (a node alone, or a
// factor's missing indicators together), each filled from one donor: the
// individual that has values for the whole group and is closest on the
// group's observed neighbours in a network fitted to training data (the
// fitted copy). Distances: 0 or 1 per discrete neighbour; per continuous
// neighbour the square of a standardized difference, taken from X's
// regression on the group when the group's node is one of X's continuous
// parents (so that only the part of X the group explains is compared).
// Donors at equal distance are chosen between at random.
//
// Values are read in the network being imputed through the nodes' impute
// position (the individual) and scan position (the donor); the structure and
// the regressions come from the fitted copy, whose node ids map to the
// network's through IdMap.
//
// The regressions must be those of a rescoring of the fitted copy after its
// search. With `rescoreWhenRead`, the search leaves that rescoring out and
// the donor search rescores each node whose regression it reads, once per
// fit, just before reading it: a node's fit depends only on its parents and
// the data, so it comes out as the rescoring of every node would have left
// it, and the nodes whose models nothing reads (most of them, and every
// discrete one) are not fitted again.

#include <cstdint>
#include <vector>

#include "nodes/imputation_regression.hpp"

namespace tarnwick {

class Network;
class Node;

// Node ids of the network and of its copy, both ways; 0 where there is none.
struct ImputationIdMap {
    std::vector<unsigned> toCopy;      // by network id
    std::vector<unsigned> toNetwork;   // by copy id
    unsigned copyOf(unsigned id) const { return id < toCopy.size() ? toCopy[id] : 0; }
    unsigned networkOf(unsigned id) const { return id < toNetwork.size() ? toNetwork[id] : 0; }
};

class DonorSearch {
public:
    // `network` is imputed; `fitted` is its copy holding the fitted network.
    DonorSearch(Network& network, Network& fitted, const ImputationIdMap& ids, bool rescoreWhenRead = false);

    // Call after every fit: the fitted copy's children lists (and, with
    // rescoreWhenRead, every node marked as not rescored yet).
    void refreshStructure();

    // Forms the impute groups of the individual at the impute position from
    // its missing nodes (network ids, increasing) and their observed neighbours.
    void prepare(const std::vector<unsigned>& missingIds);

    // Of the fitted copy's edges and edgeless nodes, the share that avoids
    // the individual's missing nodes: (o + t) / (e + s).
    double nonMissingEdgeFraction() const;

    // Scans every individual as a donor and writes the donors' values into
    // the individual's missing places (clearing their missing flags when
    // clearMissing is set). `relaxed` leaves the further parents out of the
    // regression distance. Returns the number of missing values whose group
    // found no donor.
    unsigned search(bool relaxed, bool clearMissing);

    struct Group;

private:
    struct Term;
    void buildTerm(const Group& group, Node& x, Term& term, bool relaxed);
    // The fitted copy's node, rescored first when it has not been since the fit.
    Node& rescored(Node& fittedNode);

    Network& network_;
    Network& fitted_;
    const ImputationIdMap& ids_;
    std::vector<std::vector<unsigned>> children_;   // by copy id, copy ids
    bool rescoreWhenRead_;
    std::vector<char> rescored_;                    // by copy id, since the last fit
    std::vector<Group> groups_;
    std::vector<char> missing_;                     // by network id, for the individual
    std::vector<unsigned> missingIds_;
};

// One impute group and its observed neighbours (network ids, increasing).
struct DonorSearch::Group {
    std::vector<Node*> nodes;
    std::vector<unsigned> neighbours;
};

}  // namespace tarnwick
