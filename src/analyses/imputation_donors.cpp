/*
 * Fills one individual's missing values from the closest donors, judged on the observed neighbours
 * of each missing node in a fitted copy of the network. refreshStructure must follow every fit,
 * since prepare takes neighbours from the children lists it builds. prepare then sets the groups
 * and missing marks for one individual, and search and nonMissingEdgeFraction work from them.
 * search turns each neighbour into a Term holding the individual's side of the comparison, runs
 * once over all donors, and writes the chosen values at the end. The nodes themselves carry the
 * impute and scan positions, so these are shared state that other code must not move during a
 * search.
 */
#include "analyses/imputation_donors.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "network/network.hpp"
#include "nodes/cts_node.hpp"

namespace tarnwick {

// One neighbour's term of the distance of a donor for a group.
struct DonorSearch::Term {
    Node* x = nullptr;
    unsigned levelAtI = 0;      // discrete X
    double valueAtI = 0;        // continuous X, plain difference
    double deviation = 0;
    bool regression = false;    // continuous X, regression difference
    ImputationRegression model;
    double adjustedAtI = 0;
    double spread = 0;
    std::vector<Node*> required;   // further parents the donor must have values for

    // The term for the donor at the scan position; false when the donor has
    // no value it needs.
    bool distance(double& total) const {
        // Earlier terms may already have added to the total when this returns false, so the caller
        // has to discard it.
        if (x->isScanValueMissing()) return false;
        for (const Node* r : required)
            if (r->isScanValueMissing()) return false;
        if (x->isDiscrete) {
            total += x->getScanLevel() == levelAtI ? 0.0 : 1.0;
            return true;
        }
        // Either difference is standardized before squaring. A plain gap of 3 at a deviation of 2
        // adds 2.25, so together with one differing discrete neighbour the distance is 3.25.
        const double e = regression ? (adjustedAtI - x->imputationAdjustment(model, ImputationPosition::scan)) / spread
                                    : (valueAtI - x->getScanValue()) / deviation;
        // A spread of 0 gives 0/0 for equal values: that term counts as
        // infinite too, so such a donor never beats one at finite distance.
        const double t = e * e;
        // The total must not become NaN: as a held distance it would be neither equal to nor
        // greater than another, and no later donor could replace it.
        total += std::isnan(t) ? std::numeric_limits<double>::infinity() : t;
        return true;
    }
};

// The networks and the id map are held by reference, so they must outlive this object.
DonorSearch::DonorSearch(Network& network, Network& fitted, const ImputationIdMap& ids, bool rescoreWhenRead)
    : network_(network), fitted_(fitted), ids_(ids), rescoreWhenRead_(rescoreWhenRead) {}

void DonorSearch::refreshStructure() {
    const unsigned top = fitted_.nodes.empty() ? 0 : fitted_.nodes.rbegin()->first;
    // Indexed directly by copy id, hence one more than the largest id. Clearing the lists instead
    // of rebuilding them keeps their memory for the next fit.
    children_.resize(top + 1);
    for (auto& c : children_) c.clear();
    rescored_.assign(top + 1, 0);
    for (const auto& [id, node] : fitted_.nodes)
        for (const auto& [parentId, parent] : node->parents) children_[parentId].push_back(id);
}

void DonorSearch::prepare(const std::vector<unsigned>& missingIds) {
    missingIds_ = missingIds;
    const unsigned top = network_.nodes.empty() ? 0 : network_.nodes.rbegin()->first;
    // Sized by the largest network id, and rebuilt for each individual so that no mark from the
    // previous one remains.
    missing_.assign(top + 1, 0);
    for (unsigned id : missingIds) missing_[id] = 1;
    auto isMissing = [&](unsigned id) { return id < missing_.size() && missing_[id]; };

    groups_.clear();
    std::vector<char> grouped(top + 1, 0);
    for (unsigned id : missingIds) {
        // A factor's indicator already taken into an earlier group must not form a second one, or
        // it would be filled twice.
        if (grouped[id]) continue;
        Group group;
        Node* node = network_.getNode(id);
        group.nodes.push_back(node);
        grouped[id] = 1;
        if (node->isFactor())
            for (unsigned level : network_.allNodeData->factorGroup(id))
                if (isMissing(level) && !grouped[level]) {
                    group.nodes.push_back(network_.getNode(level));
                    grouped[level] = 1;
                }
        // Children, then parents, of every node of the group in the fitted
        // copy; a neighbour counts once, and only when observed.
        std::set<unsigned> neighbours;
        auto add = [&](unsigned copyId) {
            // Neighbours are gathered as copy ids but kept as network ids, because their values
            // are read in the network being imputed. An id of 0 means there is no counterpart.
            const unsigned n = ids_.networkOf(copyId);
            if (n != 0 && !isMissing(n)) neighbours.insert(n);
        };
        for (const Node* member : group.nodes) {
            const unsigned c = ids_.copyOf(member->nodeId);
            if (c < children_.size())
                for (unsigned child : children_[c]) add(child);
            if (const Node* counterpart = fitted_.findNode(c))
                for (const auto& [parentId, parent] : counterpart->parents) add(parentId);
        }
        group.neighbours.assign(neighbours.begin(), neighbours.end());
        groups_.push_back(std::move(group));
    }
}

// Counts e edges and s edgeless nodes, and of those the o and t that touch no missing node. With
// edges A -> B and B -> C, a lone node D and A missing, e = 2, s = 1, o = 1 and t = 1, which gives
// 2 / 3. Needs the children lists of the current fit and the ids of the last prepare.
double DonorSearch::nonMissingEdgeFraction() const {
    std::vector<char> inM;
    for (unsigned id : missingIds_) {
        const unsigned c = ids_.copyOf(id);
        if (c >= inM.size()) inM.resize(c + 1, 0);
        inM[c] = 1;
    }
    auto outside = [&](unsigned c) { return c >= inM.size() || !inM[c]; };
    unsigned e = 0, o = 0, s = 0, t = 0;
    for (const auto& [id, node] : fitted_.nodes) {
        for (const auto& [parentId, parent] : node->parents) {
            ++e;
            if (outside(id) && outside(parentId)) ++o;
        }
        // The parents map shows only incoming edges, so a node with children alone is recognized
        // through children_.
        const bool inEdge = !node->parents.empty() || (id < children_.size() && !children_[id].empty());
        if (!inEdge) {
            ++s;
            if (outside(id)) ++t;
        }
    }
    return static_cast<double>(o + t) / static_cast<double>(e + s);
}

// The regression difference applies to a continuous neighbour X when a
// continuous node of the group is one of X's parents in the fitted copy,
// none of X's discrete parents is missing for the individual, and some
// further continuous parent J of X (outside the group, neither parent nor
// child of that group node, observed for the individual) is listed. The
// listed parents' terms are taken off X, except in the relaxed pass.
Node& DonorSearch::rescored(Node& fittedNode) {
    // The mark is cleared only by refreshStructure. Without that call after a new fit, a node
    // marked earlier would not be rescored and its old regression would be read.
    if (rescoreWhenRead_ && !rescored_[fittedNode.nodeId]) {
        fittedNode.prepareAndCalculateScore(fitted_.scoreContext());
        rescored_[fittedNode.nodeId] = 1;
    }
    return fittedNode;
}

void DonorSearch::buildTerm(const Group& group, Node& x, Term& term, bool relaxed) {
    // Starts as a plain difference and stays one at every early return below, because regression
    // is set only after all the conditions have held. The individual's side is read at the impute
    // position, which must already stand on that individual.
    term = Term{};
    term.x = &x;
    if (x.isDiscrete) {
        term.levelAtI = x.getImputeLevel();
        return;
    }
    term.valueAtI = x.getImputeValue();
    term.deviation = x.getStandardDeviation();

    Node* xc = fitted_.findNode(ids_.copyOf(x.nodeId));
    if (!xc) return;
    std::vector<unsigned> groupCopies;
    std::vector<const Node*> continuousGroupParents;
    for (const Node* member : group.nodes) {
        const unsigned c = ids_.copyOf(member->nodeId);
        groupCopies.push_back(c);
        if (!xc->parents.count(c)) continue;
        if (member->isDiscrete) return;   // a discrete group parent: the plain difference
        continuousGroupParents.push_back(xc->parents.at(c));
    }
    if (continuousGroupParents.empty()) return;

    std::set<unsigned> listed;   // copy ids
    std::vector<Node*> discreteFurther;
    for (const Node* gc : continuousGroupParents) {
        for (const auto& [jc, j] : xc->parents) {
            // Group members are missing for the individual, so they can be neither subtracted nor
            // required; only parents outside the group are considered.
            if (std::find(groupCopies.begin(), groupCopies.end(), jc) != groupCopies.end()) continue;
            const unsigned jn = ids_.networkOf(jc);
            if (jn == 0) continue;
            Node* jNode = network_.getNode(jn);
            const bool jMissing = jn < missing_.size() && missing_[jn];
            if (j->isDiscrete) {
                if (jMissing) return;   // the individual's configuration is unknown: plain difference
                if (std::find(discreteFurther.begin(), discreteFurther.end(), jNode) == discreteFurther.end())
                    discreteFurther.push_back(jNode);
            } else if (!gc->parents.count(jc) && !j->parents.count(gc->nodeId) && !jMissing) {
                // With several continuous group parents, it is enough that this parent is not
                // adjacent to one of them; the set keeps it from being listed twice.
                listed.insert(jc);
            }
        }
    }
    // With no further continuous parent to take off, the plain difference is kept and no rescoring
    // is spent on this node.
    if (listed.empty()) return;

    // The rescoring has to come before the parameters are used, as the term points at them instead
    // of copying them. The term therefore holds only until the fitted copy is fitted again, and
    // search builds new ones on each call.
    auto* fittedX = dynamic_cast<CtsNode*>(&rescored(*xc));
    if (!fittedX) return;
    term.regression = true;
    term.model.parameters = &fittedX->parameters;
    if (fittedX->hasUnoccupied) {
        term.model.unoccupied = &fittedX->unoccupied;
        term.model.configurations = fittedX->fittedConfigurations;
    }
    for (const auto& [pc, p] : xc->parents)
        if (p->isDiscrete) term.model.discreteParents.push_back(network_.getNode(ids_.networkOf(pc)));
    // The discrete further parents stay required in the relaxed pass too: a donor without them has
    // no known configuration to take the regression from.
    term.required = discreteFurther;
    // The relaxed pass neither subtracts the further continuous parents nor requires them, so
    // donors lacking those values become eligible.
    if (!relaxed)
        for (unsigned jc : listed) {
            Node* jNode = network_.getNode(ids_.networkOf(jc));
            term.model.subtractedParents.emplace_back(jNode, jc);
            term.required.push_back(jNode);
        }
    // Computed once the model is complete, since the donor's side is adjusted with the same model
    // at the scan position and the two must be comparable.
    term.adjustedAtI = x.imputationAdjustment(term.model, ImputationPosition::impute);
    term.spread = x.imputationMoments(term.model);
}

unsigned DonorSearch::search(bool relaxed, bool clearMissing) {
    struct State {
        std::vector<Term> terms;
        bool hasDonor = false;
        double distance = 0;
        bool tied = false;
        int tieNumber = 0;
        std::vector<double> values;
        std::vector<unsigned> levels;
    };
    // One state per group lets a single pass over the donors serve all groups, and each group may
    // end with a different donor.
    std::vector<State> states(groups_.size());

    // The nodes whose scan position is read; only they need to move along.
    std::vector<Node*> scanned;
    std::vector<char> seen(missing_.size(), 0);
    auto scan = [&](Node* n) {
        if (n->nodeId >= seen.size()) seen.resize(n->nodeId + 1, 0);
        if (!seen[n->nodeId]) {
            seen[n->nodeId] = 1;
            scanned.push_back(n);
        }
    };
    // All nodes start at the first individual, but only those collected by scan advance later. Any
    // node read at its scan position in the loop must therefore be registered, or it would keep
    // showing the first individual.
    for (auto& [id, node] : network_.nodes) node->startScanIteration();
    for (size_t g = 0; g < groups_.size(); ++g) {
        State& state = states[g];
        state.values.assign(groups_[g].nodes.size(), 0.0);
        state.levels.assign(groups_[g].nodes.size(), 0);
        for (Node* member : groups_[g].nodes) scan(member);
        state.terms.resize(groups_[g].neighbours.size());
        for (size_t k = 0; k < groups_[g].neighbours.size(); ++k) {
            Term& term = state.terms[k];
            buildTerm(groups_[g], *network_.getNode(groups_[g].neighbours[k]), term, relaxed);
            scan(term.x);
            for (Node* r : term.required) scan(r);
        }
    }

    // The first node's number of values stands for all, so the nodes must have equally many.
    const size_t n = network_.nodes.empty() ? 0 : network_.nodes.begin()->second->getNumberOfValues();
    for (size_t d = 0; d < n; ++d) {
        for (size_t g = 0; g < groups_.size(); ++g) {
            const Group& group = groups_[g];
            State& state = states[g];
            bool eligible = true;
            // A donor needs values for the whole group, so that indicators of one factor come from
            // the same individual. This also rules out the individual itself while its values are
            // flagged missing.
            for (const Node* member : group.nodes)
                if (member->isScanValueMissing()) { eligible = false; break; }
            if (!eligible) continue;
            double distance = 0;
            for (const Term& term : state.terms)
                if (!term.distance(distance)) { eligible = false; break; }
            if (!eligible) continue;

            bool take = false;
            // The first eligible donor is taken at any distance, even an infinite one, so a group
            // stays unfilled only when no individual has all the values it needs.
            if (!state.hasDonor) {
                take = true;
            } else if (distance == state.distance) {
                if (!state.tied) {
                    state.tieNumber = nextRandom();
                    state.tied = true;
                }
                const int fresh = nextRandom();
                if (fresh < state.tieNumber) {
                    state.tieNumber = fresh;
                    take = true;
                }
            } else if (distance < state.distance) {
                take = true;
            }
            if (!take) continue;
            state.hasDonor = true;
            state.distance = distance;
            // The values are kept aside, at the same index as the node in the group, because the
            // scan position moves on before they are written.
            for (size_t k = 0; k < group.nodes.size(); ++k) {
                if (group.nodes[k]->isDiscrete) state.levels[k] = group.nodes[k]->getScanLevel();
                else state.values[k] = group.nodes[k]->getScanValue();
            }
        }
        // Runs for every donor, whatever the groups decided, as the continues above leave only the
        // inner loop; the scan positions thus stay in step with d.
        for (Node* node : scanned) node->nextScanIteration();
    }

    unsigned unfilled = 0;
    for (size_t g = 0; g < groups_.size(); ++g) {
        const Group& group = groups_[g];
        const State& state = states[g];
        if (!state.hasDonor) {
            // Counts nodes, not groups: a factor with three missing indicators and no donor adds
            // 3.
            unfilled += static_cast<unsigned>(group.nodes.size());
            continue;
        }
        for (size_t k = 0; k < group.nodes.size(); ++k) {
            // Writing waits until the scan is over, so every donor is judged on the data and
            // missing flags as they stood at its start.
            if (group.nodes[k]->isDiscrete) group.nodes[k]->setImputeLevel(state.levels[k], clearMissing);
            else group.nodes[k]->setImputeValue(state.values[k], clearMissing);
        }
    }
    return unfilled;
}

}  // namespace tarnwick
