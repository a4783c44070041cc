// The deal network's prior and posterior pipeline: the fits, the discrete
// and continuous joint priors, and the master priors, local priors and
// posteriors of every node.

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/deal/cts_deal_node.hpp"
#include "models/deal/deal_containers.hpp"
#include "models/deal/discrete_deal_node.hpp"
#include "models/deal/network_deal.hpp"

namespace tarnwick {

void NetworkDeal::calculatePosteriors() {
    collectDealNodes();
    fitAllNodes();
    buildDiscreteJointPrior();
    for (DiscreteDealNode* node : discreteDealNodes) node->setUpMasterPrior(*this);
    for (DiscreteDealNode* node : discreteDealNodes) node->setUpLocalPrior();
    for (DiscreteDealNode* node : discreteDealNodes) {
        node->reuseGeneration = reuseGeneration();
        node->reuseSlots = std::min<size_t>(128, 4 + 2 * nodes.size());
        node->calculateLocalPosterior();
    }
    buildCtsJointPrior();
    for (CtsDealNode* node : ctsDealNodes) node->setUpMasterPrior(*this);
    for (CtsDealNode* node : ctsDealNodes) node->setUpLocalPrior();
    for (CtsDealNode* node : ctsDealNodes) node->calculateLocalPosterior();
}

void NetworkDeal::fitAllNodes() {
    for (const auto& [node, kind] : scoreOrder_) {
        if (kind == kCtsDealNode) static_cast<CtsDealNode*>(node)->fitForNetwork(*this);
        else node->fitParameters();
    }
}

// The priors of continuous nodes need an imaginary sample size above the
// number of joint configurations of the discrete nodes (each configuration
// gets a share of it, less one); below it every score is NaN, at it not
// finite. Said once per sample size and count in a run.
void NetworkDeal::warnOfSmallSampleSize() const {
    if (ctsDealNodes.empty() || imaginarySampleSize > jointCount_) return;
    static std::set<std::pair<double, unsigned>> warned;
    if (!warned.insert({imaginarySampleSize, jointCount_}).second) return;
    print(cat("Warning: the imaginary sample size, ", imaginarySampleSize, ", is not larger than the ", jointCount_,
              " joint configurations of the discrete nodes, so the deal scores of the continuous nodes cannot be "
              "finite: set -input-network-imaginary-sample-size above ", jointCount_, "!\n"));
}

// Uniform over the joint configurations: each gets the product of the
// nodes' uniform level probabilities. The tables depend only on which
// discrete nodes there are and their numbers of levels, so they are rebuilt
// only when those change.
void NetworkDeal::buildDiscreteJointPrior() {
    const size_t width = discreteDealNodes.size();
    bool same = jointTablesBuilt_ && jointSignature_.size() == width;
    for (size_t i = 0; same && i < width; ++i)
        same = jointSignature_[i].first == discreteDealNodes[i]->nodeId &&
               jointSignature_[i].second == discreteDealNodes[i]->getNumberOfLevels();
    if (same && discreteJointPrior.size() == jointCount_) return;

    jointSignature_.clear();
    uint64_t count = 1;
    for (DiscreteDealNode* node : discreteDealNodes) {
        jointSignature_.emplace_back(node->nodeId, node->getNumberOfLevels());
        count *= node->getNumberOfLevels();
        if (count > std::numeric_limits<unsigned>::max())
            fatalError("The discrete nodes of the deal network have too many joint configurations!");
    }
    jointCount_ = static_cast<unsigned>(count);
    warnOfSmallSampleSize();

    // Levels of every joint configuration: an odometer with the lowest id fastest.
    jointLevels_.assign(static_cast<size_t>(jointCount_) * width, 1);
    for (unsigned j = 1; j < jointCount_; ++j) {
        uint32_t* row = &jointLevels_[static_cast<size_t>(j) * width];
        const uint32_t* previous = row - width;
        bool carry = true;
        for (size_t k = 0; k < width; ++k) {
            if (carry) {
                if (previous[k] < jointSignature_[k].second) {
                    row[k] = previous[k] + 1;
                    carry = false;
                } else {
                    row[k] = 1;
                }
            } else {
                row[k] = previous[k];
            }
        }
    }

    double probability = 1.0;
    for (DiscreteDealNode* node : discreteDealNodes) probability *= node->getUniformPriorProbability();
    jointPriorValues_.assign(jointCount_, probability);
    if (jointCount_ == 0) discreteJointPrior.clear();
    else resetKeyRange(discreteJointPrior, 1, jointCount_, probability);
    jointTablesBuilt_ = true;
    ++jointEpoch_;
}

void NetworkDeal::topologicalOrder(std::vector<Node*>& order) {
    order.clear();
    for (auto& [id, node] : nodes) node->mark = false;
    const size_t total = nodes.size();
    while (order.size() < total) {
        bool placed = false;
        for (auto& [id, node] : nodes) {
            if (node->mark) continue;
            bool ready = true;
            for (const auto& [pid, parent] : node->parents)
                if (!parent->mark) {
                    ready = false;
                    break;
                }
            if (!ready) continue;
            node->mark = true;
            order.push_back(node.get());
            placed = true;
        }
        if (!placed) fatalError("Loop detected in network while calculating the continuous joint probability network!\n");
    }
}

// Every continuous node enters the record of every joint configuration once
// all its parents are in, with the discrete nodes at that configuration's
// levels. A node's entries follow from its fit and the entries of the nodes
// before it, so the nodes of a leading stretch of the order that is the same
// as last time, with the same fits, keep their entries.
void NetworkDeal::buildCtsJointPrior() {
    const unsigned J = jointCount_;
    topologicalOrder(order_);
    const size_t width = discreteDealNodes.size();
    const size_t positions = layout_.size();
    auto stampOf = [](Node* node) -> uint64_t {
        auto* c = dynamic_cast<CtsDealNode*>(node);
        return c ? c->fitStamp() : 0;
    };
    ++jointBuilds_;

    bool fresh = J == 0 || recordsEpoch_ != jointEpoch_;
    if (J == 0) ctsJointPriors.clear();
    else if (resetRecordRange(ctsJointPriors, 1, J)) fresh = true;
    for (const auto& [j, record] : ctsJointPriors)
        if (record->layout != &layout_ || record->meanValues.size() != positions) fresh = true;

    size_t kept = 0;
    if (!fresh && reuseGeneration() != 0) {
        while (kept < order_.size() && kept < builtOrder_.size() && order_[kept] == builtOrder_[kept] &&
               stampOf(order_[kept]) == builtStamps_[kept])
            ++kept;
    }
    keep_.assign(positions, 0);
    for (size_t i = 0; i < kept; ++i) {
        const int p = layout_.position(order_[i]->nodeId);
        if (p >= 0) keep_[static_cast<size_t>(p)] = 1;
    }
    recomputed_.assign(positions, 1);
    for (size_t p = 0; p < positions; ++p) recomputed_[p] = keep_[p] ? 0 : 1;

    if (fresh || kept == 0) {
        for (auto& [j, record] : ctsJointPriors) record->reset(&layout_);
        recordsEpoch_ = ++jointEpoch_;
        recomputed_.assign(positions, 1);
        kept = 0;
    } else {
        for (auto& [j, record] : ctsJointPriors) {
            record->label.clear();
            for (size_t p = 0; p < positions; ++p)
                if (!keep_[p] && record->added[p]) {
                    record->added[p] = 0;
                    --record->meansAdded;
                }
        }
    }

    auto record = ctsJointPriors.begin();
    for (unsigned j = 1; j <= J; ++j, ++record) {
        const uint32_t* levels = jointLevels(j);
        for (size_t k = 0; k < width; ++k) discreteDealNodes[k]->setLevel(levels[k]);
        for (size_t i = kept; i < order_.size(); ++i)
            if (!order_[i]->isDiscrete) order_[i]->addToCtsJointPrior(*record->second);
    }
    builtOrder_ = order_;
    builtStamps_.resize(order_.size());
    for (size_t i = kept; i < order_.size(); ++i) builtStamps_[i] = stampOf(order_[i]);
}

}  // namespace tarnwick
