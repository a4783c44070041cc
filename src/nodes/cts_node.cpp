/*
 * Manages a continuous node's data column and the pool of regression records its fits hand out.
 * Imputed values go into the column with a flag of their own, and stay missing until that flag is
 * accepted or the caller clears it at once. Records are owned by one vector whose first
 * `parametersInUse` entries are in use; the `parameters` map only points into it. Lookups go
 * through findParameters, which falls back on one shared record for configurations without their
 * own.
 */
#include "nodes/cts_node.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "nodes/configuration_count.hpp"

namespace tarnwick {

void CtsNode::setImputeValue(double value, bool clearMissing) {
    data->values[imputePosition] = value;
    if (clearMissing) data->missing.set(imputePosition, false);
    // The flag column may still be empty or short, so it is sized to the missing flags before the
    // position is set.
    if (data->imputed.size() <= imputePosition) data->imputed.assign(data->missing.size(), false);
    data->imputed.set(imputePosition, true);
}

namespace {

// Mean and number of the non-missing values.
double observedMean(const CtsData& data, size_t& n) {
    double sum = 0;
    n = 0;
    for (size_t i = 0; i < data.values.size(); ++i) {
        if (data.missing[i]) continue;
        sum += data.values[i];
        ++n;
    }
    // With no observed value this is 0/0, so the mean is NaN.
    return sum / static_cast<double>(n);
}

}  // namespace

double CtsNode::getMean() {
    if (!meanKnown) {
        size_t n;
        mean = observedMean(*data, n);
        meanKnown = true;
    }
    return mean;
}

double CtsNode::calculateStandardDeviation() {
    size_t n;
    const double m = observedMean(*data, n);
    double squares = 0;
    for (size_t i = 0; i < data->values.size(); ++i) {
        if (data->missing[i]) continue;
        squares += (data->values[i] - m) * (data->values[i] - m);
    }
    // The divisor is n - 1: values 2, 4, 6 give squares of 8, then 8 / 2 = 4 and a result of 2. A
    // single observed value gives 0/0, NaN.
    standardDeviation = std::sqrt(squares / (static_cast<double>(n) - 1));
    return standardDeviation;
}

double CtsNode::getRandomObservedValue() {
    const size_t n = data->values.size();
    if (n > 0) {
        // Draws positions until one is observed; the cap ends the loop when all or nearly all
        // values are missing, and 0.0 is returned after a message.
        for (int attempt = 0; attempt < 10000; ++attempt) {
            size_t i = static_cast<size_t>(nextRandom()) % n;
            if (!data->missing[i]) return data->values[i];
        }
    }
    print(cat("Failed to get random no for ", getDisplayName(), "\n"));
    return 0.0;
}

void CtsNode::imputeMissingRandomly() {
    for (size_t i = 0; i < data->values.size(); ++i) {
        if (!data->missing[i]) continue;
        data->values[i] = data->randomNonMissingValue();
        data->missing.set(i, false);
    }
}

void CtsNode::acceptImputedValues() {
    for (size_t i = 0; i < data->imputed.size(); ++i)
        if (data->imputed[i]) data->missing.set(i, false);
}

RegressionParameters* CtsNode::getParameters(unsigned configuration) {
    const RegressionParameters* p = findParameters(configuration);
    if (!p) fatalError(cat("Problem retrieving coefficients for ", getDisplayName(), "!\n"));
    // This can be the shared `unoccupied` record, so a write through the pointer changes every
    // configuration without a record of its own.
    return const_cast<RegressionParameters*>(p);
}

const RegressionParameters* CtsNode::findParameters(uint64_t configuration) const {
    // Without this check the cast would wrap, and configuration 4294967297 would find the record
    // of configuration 1.
    if (configuration <= std::numeric_limits<unsigned>::max()) {
        auto it = parameters.find(static_cast<unsigned>(configuration));
        if (it != parameters.end()) return it->second;
    }
    if (hasUnoccupied && configuration >= 1 && configuration <= fittedConfigurations) return &unoccupied;
    return nullptr;
}

uint64_t CtsNode::describedConfigurations() const {
    if (!hasUnoccupied) return parameters.size();
    uint64_t beyond = 0;
    // Counts records numbered above the fitted range: with 6 fitted configurations and records 1,
    // 3 and 8, the result is 6 + 1 = 7.
    for (auto it = parameters.upper_bound(static_cast<unsigned>(std::min<uint64_t>(fittedConfigurations, std::numeric_limits<unsigned>::max())));
         it != parameters.end(); ++it)
        ++beyond;
    return fittedConfigurations + beyond;
}

void CtsNode::addMissingFlags(BitVector& flags) const {
    if (flags.size() != data->missing.size())
        fatalError("Amount of data in a continuous node is different to that previously recorded!");
    flags.orWith(data->missing);
}

// The product is taken in 64 bits and a count past the range of the result
// is given as its largest value instead of wrapping to a small one.
unsigned CtsNode::getNumberOfParameters() const {
    constexpr uint64_t limit = std::numeric_limits<unsigned>::max();
    uint64_t product = 1, continuousParents = 0;
    bool fits = true;
    for (const auto& [id, p] : parents) {
        fits = fits && multiplyConfigurations(product, p->getNumberOfLevels(), limit);
        if (p->getTypeCode() == "c") ++continuousParents;
    }
    // Discrete parents of 3 and 2 levels and no continuous parent give 6 * 2 = 12.
    if (!fits || !multiplyConfigurations(product, 2 + continuousParents, limit)) return static_cast<unsigned>(limit);
    return static_cast<unsigned>(product);
}

RegressionParameters* CtsNode::newParameters() {
    if (parametersInUse == ownedParameters.size()) ownedParameters.push_back(std::make_unique<RegressionParameters>());
    RegressionParameters* p = ownedParameters[parametersInUse++].get();
    *p = RegressionParameters{};
    return p;
}

RegressionParameters* CtsNode::adoptParameters(std::unique_ptr<RegressionParameters> record) {
    ownedParameters.push_back(std::move(record));
    // Puts the new record at the end of the used part and moves a spare to the back: with 5 owned
    // and 2 in use, indexes 2 and 5 trade places. The records themselves do not move, so pointers
    // to them stay valid.
    std::swap(ownedParameters[parametersInUse], ownedParameters.back());
    return ownedParameters[parametersInUse++].get();
}

void CtsNode::clearParameters() {
    if (freeMemory()) {
        // Swapping with an empty temporary releases the storage, which clear() need not do for a
        // vector.
        std::map<unsigned, RegressionParameters*>().swap(parameters);
        std::vector<uint32_t>().swap(individualConfigurations);
        ownedParameters.clear();
    } else {
        parameters.clear();
        individualConfigurations.clear();
    }
    // In the pooled case the records survive and newParameters overwrites them, so pointers taken
    // earlier must not be used after this.
    parametersInUse = 0;
    fittedConfigurations = 0;
    hasUnoccupied = false;
    fitCurrent = false;
    tooManyConfigurations = false;
}

}  // namespace tarnwick
