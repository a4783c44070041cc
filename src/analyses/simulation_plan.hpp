#pragma once
// A network's nodes laid out for fast simulation: per node in simulation
// order, the positions of its parents in that order with the radix of each
// in the configuration index, and its distributions looked up once per
// configuration. Drawing an individual then reads and writes flat arrays
// instead of walking the nodes' maps.
//
// The draws are exactly those of calling simulateValue on every node in
// order (the same generator draws, levels, values and missing flags); the
// plan only does it without the per-value lookups. It covers networks whose
// nodes are all discrete or continuous bnlearn nodes.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace tarnwick {

class Node;
class DiscreteBNLearnNode;
class CtsBNLearnNode;

class SimulationPlan {
public:
    // A plan for nodes in simulation order, or null when a node is of
    // another kind (the caller then simulates node by node).
    static std::unique_ptr<SimulationPlan> make(const std::vector<Node*>& order);
    ~SimulationPlan();

    // Appends one individual to every node's variable; false when a value
    // came out missing.
    bool simulateIndividual(bool snpIntegers);

    // Leaves every node at the level or value of the last individual drawn,
    // as simulating node by node does.
    void finish();

private:
    struct Step;
    struct Regression;
    explicit SimulationPlan(std::vector<Step> steps);
    uint32_t configurationOf(const Step& step) const;
    const Regression& regressionFor(Step& step, uint32_t configuration);
    uint32_t boundsFor(Step& step, uint32_t parentConfiguration);

    std::vector<Step> steps_;
    std::map<const Node*, uint32_t> positions_;   // node -> its step
    // The discrete distributions met so far, each a count entry (the number
    // of bounds, and the level when the draw passes them all) followed by its
    // bounds: level `level` for a draw g up to `lastDraw` not taken by an
    // earlier bound. Comparing the draw itself with these gives the levels
    // that comparing g / 32767 with the cumulative probabilities gives.
    struct Bound {
        int32_t lastDraw;
        uint32_t level;
    };
    std::vector<Bound> bounds_;
    std::vector<uint32_t> levels_;   // per step: the level just drawn (discrete)
    std::vector<double> values_;     // per step: the value just drawn (continuous)
};

}  // namespace tarnwick
