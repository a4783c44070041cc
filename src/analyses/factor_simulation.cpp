/*
 * Draws a factor's level once from the fitted means of all its indicators and writes the result to
 * each of them. The constructor groups the indicators and picks, from the simulation order, the
 * node at which each group is drawn; draw then runs when the simulation reaches that node, and the
 * other members are passed over.
 */
#include "analyses/factor_simulation.hpp"

#include <algorithm>
#include <cmath>

#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "network/network.hpp"

namespace tarnwick {

FactorDraws::FactorDraws(const Network& network, const std::vector<Node*>& order) {
    std::map<const Node*, size_t> position;
    for (size_t k = 0; k < order.size(); ++k) position[order[k]] = k;
    for (Node* node : order) {
        if (!node->isFactor() || !dynamic_cast<CtsBNLearnNode*>(node)) continue;
        std::vector<Node*> members = {node};
        for (unsigned level : network.allNodeData->factorGroup(node->nodeId))
            if (Node* n = network.findNode(level); n && dynamic_cast<CtsBNLearnNode*>(n)) members.push_back(n);
        // Every member must occur in the order, since at() throws for one that does not.
        const Node* last = *std::max_element(members.begin(), members.end(), [&](const Node* a, const Node* b) {
            return position.at(a) < position.at(b);
        });
        for (const Node* m : members)
            if (m != last) passed_.insert(m);
        groups_[last] = std::move(members);
    }
}

bool FactorDraws::draw(const Node* node) {
    const std::vector<Node*>& members = groups_.at(node);
    // The probability of the level each indicator marks: its mean, clamped.
    std::vector<double> probabilities;
    bool drawable = true;
    for (Node* m : members) {
        auto& indicator = static_cast<CtsBNLearnNode&>(*m);
        const RegressionParameters& r = indicator.simulationRecord(indicator.configurationIndex(), coefficientParents_);
        double mu = r.intercept;
        auto coefficient = r.coefficients.begin();
        // Coefficients are matched to parents by position only, so the record must list them in
        // the order of coefficientParents_.
        for (const Node* parent : coefficientParents_) mu += (coefficient++)->second * parent->getCurrentValue();
        drawable = drawable && std::isfinite(mu);
        probabilities.push_back(std::clamp(mu, 0.0, 1.0));
    }
    size_t chosen = 0;   // 0: the reference level; k: the level members[k - 1] marks
    if (drawable) {
        // Means 0.2 and 0.3 leave 0.5 for the reference level, so u = 0.6 passes 0.5 and stops at
        // 0.7, the first indicator's level. Means 0.5 and 0.7 sum to 1.2 and are scaled to about
        // 0.417 and 0.583, with nothing left for the reference.
        double sum = 0;
        for (double p : probabilities) sum += p;
        const double total = std::max(sum, 1.0);
        const double u = nextUniform();
        double cumulative = (1 - std::min(sum, 1.0)) / total;
        chosen = members.size();   // the last level when rounding leaves u above every sum
        if (u <= cumulative) chosen = 0;
        else
            for (size_t k = 0; k < probabilities.size(); ++k) {
                cumulative += probabilities[k] / total;
                if (u <= cumulative) {
                    chosen = k + 1;
                    break;
                }
            }
    }
    for (size_t k = 0; k < members.size(); ++k) {
        const double value = drawable && chosen == k + 1 ? 1.0 : 0.0;
        // Each indicator gets a value even when nothing was drawn, here a 0 flagged missing, which
        // keeps their data equally long.
        members[k]->getCtsData()->addValue(value, !drawable);
        members[k]->setCurrentValue(value);
    }
    return drawable;
}

}  // namespace tarnwick
