/*
 * Draws simulated individuals by walking a flat list of steps, one per node in the given order.
 * make fixes where each step finds its parents, and distributions are fetched from the nodes as
 * configurations turn up. simulateIndividual turns the parents' levels into a configuration index,
 * draws from the bounds or regression found under it and appends the result to the node's data.
 * levels_ and values_ carry results to later steps, so parents must come before their children in
 * the order. finish hands the last results back to the nodes.
 */
#include "analyses/simulation_plan.hpp"

#include <map>

#include "frame/random.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"

namespace tarnwick {

namespace {

// A discrete parent's digit of the configuration index: its position in the
// order and the product of the numbers of levels of the parents before it.
struct Digit {
    uint32_t position;
    uint32_t radix;
};

// One coefficient of a regression with the position of its parent.
struct Term {
    uint32_t position;
    double coefficient;
};

// The largest draw g with g / 32767 <= cumulative, or -1 when there is none.
int32_t lastDrawAtMost(double cumulative) {
    // The negated test also sends NaN to -1, a bound that every draw from 0 up passes over.
    if (!(cumulative >= 0)) return -1;
    if (cumulative >= 1) return kRandomMax;
    // Rounding can leave this first guess off by one, so the loops settle it with the division
    // itself: 0.5 gives 16383.5, cut to 16383, and 16384 / 32767 is already above 0.5, so 16383
    // stands.
    int32_t g = static_cast<int32_t>(cumulative * kRandomMax);
    while (g < kRandomMax && (g + 1) / static_cast<double>(kRandomMax) <= cumulative) ++g;
    while (g >= 0 && g / static_cast<double>(kRandomMax) > cumulative) --g;
    return g;
}

}  // namespace

struct SimulationPlan::Regression {
    double intercept = 0;
    double standardDeviation = 0;
    std::vector<Term> terms;
};

// Exactly one of discrete and cts is set, and it decides which of the lookup fields below are
// used.
struct SimulationPlan::Step {
    DiscreteBNLearnNode* discrete = nullptr;
    CtsBNLearnNode* cts = nullptr;
    bool hasParents = false;
    bool snp = false;
    std::vector<Digit> digits;
    uint64_t configurations = 1;   // product of the parents' numbers of levels
    // Looked up on first use, by configuration index, while the index range
    // is small enough for a flat list: for a discrete node 1 + the position
    // in bounds_ of the configuration's count entry (0 = not yet), for a
    // continuous node the regression and whether it was looked up.
    bool flat = false;
    std::vector<uint32_t> boundsAt;
    std::vector<Regression> regressions;
    std::vector<uint8_t> resolved;
    // Takes the place of the flat list when the index range is too large, holding only the
    // configurations met.
    std::map<uint32_t, Regression> farRegressions;
    std::vector<const Node*> coefficientParents;   // scratch
};

// steps_ is declared first and so initialised first, which lets the other two take their sizes
// from it after the move.
SimulationPlan::SimulationPlan(std::vector<Step> steps)
    : steps_(std::move(steps)), levels_(steps_.size(), 1), values_(steps_.size(), 0.0) {}

// Defaulted here because Step is an incomplete type in the header, and destroying the vector needs
// its full definition.
SimulationPlan::~SimulationPlan() = default;

std::unique_ptr<SimulationPlan> SimulationPlan::make(const std::vector<Node*>& order) {
    std::map<const Node*, uint32_t> positions;
    std::vector<Step> steps(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        Step& step = steps[k];
        step.discrete = dynamic_cast<DiscreteBNLearnNode*>(order[k]);
        step.cts = step.discrete ? nullptr : dynamic_cast<CtsBNLearnNode*>(order[k]);
        // Gives up before any plan exists, so the caller can still simulate node by node.
        if (!step.discrete && !step.cts) return nullptr;
        positions[order[k]] = static_cast<uint32_t>(k);
    }
    // A second pass, so that every node's position is known before parents are looked up; at()
    // throws for a parent that is not in the order.
    for (size_t k = 0; k < order.size(); ++k) {
        Step& step = steps[k];
        const Node& node = *order[k];
        step.hasParents = !node.parents.empty();
        step.snp = node.isSnp();
        for (const auto& [id, parent] : node.parents) {
            // The digit is stored before its parent's levels are multiplied in, so parents with 2
            // and 3 levels get the radixes 1 and 2.
            if (parent->isDiscrete) step.digits.push_back({positions.at(parent), static_cast<uint32_t>(step.configurations)});
            step.configurations *= parent->getNumberOfLevels();
        }
        step.flat = step.configurations < DiscreteBNLearnNode::kMostDrawSlots;
        if (step.flat) {
            if (step.discrete) {
                // One slot more than there are configurations, because indexes with parents start
                // at 1 and slot 0 serves a discrete node without parents.
                step.boundsAt.assign(step.configurations + 1, 0);
            } else {
                step.regressions.resize(step.configurations + 1);
                step.resolved.assign(step.configurations + 1, 0);
            }
        }
    }
    std::unique_ptr<SimulationPlan> plan(new SimulationPlan(std::move(steps)));
    for (size_t k = 0; k < order.size(); ++k) plan->levels_[k] = order[k]->getLevel();
    // The positions of the continuous parents, for the regressions.
    plan->positions_ = std::move(positions);
    return plan;
}

uint32_t SimulationPlan::configurationOf(const Step& step) const {
    uint32_t index = 1;
    // Levels count from 1. With radixes 1 and 2, levels 2 and 3 give 1 + 1 * 1 + 2 * 2 = 6, the
    // last of the six configurations.
    for (const Digit& d : step.digits) index += (levels_[d.position] - 1) * d.radix;
    return index;
}

uint32_t SimulationPlan::boundsFor(Step& step, uint32_t p) {
    if (step.flat && step.boundsAt[p] != 0) return step.boundsAt[p] - 1;
    const DiscreteBNLearnNode::DrawTable& table = step.discrete->drawTableFor(p);
    // An index rather than a pointer, since bounds_ may move in memory as later distributions are
    // appended.
    const uint32_t at = static_cast<uint32_t>(bounds_.size());
    bounds_.push_back({static_cast<int32_t>(table.cumulative.size()), table.fallback});
    for (size_t k = 0; k < table.cumulative.size(); ++k)
        bounds_.push_back({lastDrawAtMost(table.cumulative[k]), table.levels[k]});
    if (step.flat) step.boundsAt[p] = at + 1;
    return at;
}

const SimulationPlan::Regression& SimulationPlan::regressionFor(Step& step, uint32_t c) {
    if (step.flat && step.resolved[c]) return step.regressions[c];
    if (!step.flat) {
        auto found = step.farRegressions.find(c);
        if (found != step.farRegressions.end()) return found->second;
    }
    const RegressionParameters& record = step.cts->simulationRecord(c, step.coefficientParents);
    Regression r;
    r.intercept = record.intercept;
    r.standardDeviation = record.standardDeviation;
    auto coefficient = record.coefficients.begin();
    // Pairs parents with coefficients purely by order, so the list filled by simulationRecord must
    // run parallel to the record's coefficients.
    for (const Node* parent : step.coefficientParents) r.terms.push_back({positions_.at(parent), (coefficient++)->second});
    // The returned reference survives later lookups: map entries do not move, and the flat list
    // keeps the size make gave it.
    if (!step.flat) return step.farRegressions[c] = std::move(r);
    step.resolved[c] = 1;
    return step.regressions[c] = std::move(r);
}

bool SimulationPlan::simulateIndividual(bool snpIntegers) {
    bool complete = true;
    for (size_t k = 0; k < steps_.size(); ++k) {
        Step& step = steps_[k];
        if (step.discrete) {
            const uint32_t at = boundsFor(step, step.hasParents ? configurationOf(step) : 0);
            // These pointers are taken only after boundsFor has done its appending, and nothing
            // grows bounds_ while they are in use.
            const Bound* bound = &bounds_[at + 1];
            const Bound* end = bound + bounds_[at].lastDraw;
            // Exactly one generator draw per discrete node, even when only one level is possible,
            // keeps the random sequence in step with simulateValue.
            const int32_t g = nextRandom();
            while (bound != end && g > bound->lastDraw) ++bound;
            const uint32_t level = bound == end ? bounds_[at].level : bound->level;
            levels_[k] = level;
            step.discrete->data->addCode(level, false);
        } else {
            const Regression& r = regressionFor(step, step.hasParents ? configurationOf(step) : 1);
            double mu = r.intercept;
            for (const Term& t : r.terms) mu += t.coefficient * values_[t.position];
            double value = 0;
            const bool drawn = CtsBNLearnNode::drawValue(mu, r.standardDeviation, value);
            // Rounded before it is stored, so children regress on the same integer that goes into
            // the data.
            if (step.snp && snpIntegers) value = CtsBNLearnNode::snpInteger(value);
            values_[k] = value;
            step.cts->data->addValue(value, !drawn);
            // A missing value does not end the loop; every variable must still gain its row for
            // this individual.
            complete = complete && drawn;
        }
    }
    return complete;
}

void SimulationPlan::finish() {
    for (size_t k = 0; k < steps_.size(); ++k) {
        if (steps_[k].discrete) steps_[k].discrete->setLevel(levels_[k]);
        else steps_[k].cts->setCurrentValue(values_[k]);
    }
}

}  // namespace tarnwick
