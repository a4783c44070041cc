// Imputation support of continuous nodes: a node's value at one individual
// with the intercept and the terms of chosen continuous parents taken off,
// under a regression fitted elsewhere, and the spread of that quantity over
// the individuals the network keeps.

#include <cmath>

#include "data/data.hpp"
#include "frame/fatal_error.hpp"
#include "nodes/cts_node.hpp"
#include "nodes/discrete_node.hpp"

namespace tarnwick {

namespace {

// The parameters of the configuration that the discrete parents' levels
// give (levels from `levelOf`), or null when the regression has none.
template <class LevelOf>
const RegressionParameters* parametersAt(const ImputationRegression& regression, LevelOf levelOf) {
    unsigned configuration = 1, stride = 1;
    for (const Node* parent : regression.discreteParents) {
        configuration += stride * (levelOf(*parent) - 1);
        stride *= parent->getNumberOfLevels();
    }
    if (!regression.parameters) return nullptr;
    auto it = regression.parameters->find(configuration);
    if (it != regression.parameters->end()) return it->second;
    return configuration >= 1 && configuration <= regression.configurations ? regression.unoccupied : nullptr;
}

// The coefficient recorded for a parent id; a parent the fit did not use
// contributes nothing.
double coefficient(const RegressionParameters& p, unsigned id) {
    auto it = p.coefficients.find(id);
    return it == p.coefficients.end() ? 0.0 : it->second;
}

}  // namespace

double CtsNode::imputationAdjustment(const ImputationRegression& regression, ImputationPosition where) const {
    const bool scan = where == ImputationPosition::scan;
    const RegressionParameters* p = parametersAt(
        regression, [scan](const Node& n) { return scan ? n.getScanLevel() : n.getImputeLevel(); });
    if (!p)
        fatalError(scan ? "Problem adjusting continuous variables when imputing data (value 3)!"
                        : "Problem adjusting continuous variables when imputing data (value 2)!");
    double v = (scan ? getScanValue() : getImputeValue()) - p->intercept;
    for (const auto& [parent, id] : regression.subtractedParents)
        v -= coefficient(*p, id) * (scan ? parent->getScanValue() : parent->getImputeValue());
    return v;
}

double CtsNode::imputationMoments(const ImputationRegression& regression) const {
    const size_t n = data->values.size();
    // The same quantity at individual k, every parent at its own value.
    auto adjusted = [&](size_t k) {
        const RegressionParameters* p = parametersAt(
            regression, [k](const Node& parent) { return parent.getDiscreteData()->values[k]; });
        if (!p) fatalError("Problem adjusting continuous variables when imputing data (mean)!");
        double v = data->values[k] - p->intercept;
        for (const auto& [parent, id] : regression.subtractedParents)
            v -= coefficient(*p, id) * parent->getCtsData()->values[k];
        return v;
    };
    auto kept = [&](size_t k) { return !excludedIndividuals || !(*excludedIndividuals)[k]; };

    double sum = 0;
    size_t count = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!kept(k)) continue;
        sum += adjusted(k);
        ++count;
    }
    const double mean = sum / static_cast<double>(count);
    double squares = 0;
    for (size_t k = 0; k < n; ++k) {
        if (!kept(k)) continue;
        const double d = adjusted(k) - mean;
        squares += d * d;
    }
    return std::sqrt(squares / (static_cast<double>(count) - 1));
}

}  // namespace tarnwick
