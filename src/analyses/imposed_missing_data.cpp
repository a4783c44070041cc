/*
 * Builds, for each request, a set of flags as long as the variable's data and adds it to the flags
 * already there, so requests naming the same variable combine.
 */
#include "analyses/imposed_missing_data.hpp"

#include <algorithm>

#include "data/all_node_data.hpp"
#include "frame/bit_vector.hpp"
#include "frame/random.hpp"

namespace tarnwick {

void imposeMissingData(AllNodeData& store, const ImposedMissingData& missing) {
    for (const auto& [name, n] : missing.first) {
        Data* data = store.getDataByName(name);
        const size_t values = data->getNumberOfValues();
        BitVector flags(values, false);
        for (size_t i = 0; i < std::min<size_t>(n, values); ++i) flags.set(i, true);
        data->addMissingFlags(flags);
    }
    for (const auto& [name, n] : missing.last) {
        Data* data = store.getDataByName(name);
        const size_t values = data->getNumberOfValues();
        BitVector flags(values, false);
        // The cap on n keeps the unsigned subtraction from wrapping: n = 12 on 10 values starts at
        // 0 and flags them all.
        for (size_t i = values - std::min<size_t>(n, values); i < values; ++i) flags.set(i, true);
        data->addMissingFlags(flags);
    }
    for (const auto& [name, p] : missing.probability) {
        Data* data = store.getDataByName(name);
        const size_t values = data->getNumberOfValues();
        BitVector flags(values, false);
        // For p = 0.25 the threshold is 8192, so draws 0 to 8191 flag the value.
        const double threshold = p * (kRandomMax + 1.0);
        for (size_t i = 0; i < values; ++i) flags.set(i, nextRandom() < threshold);
        data->addMissingFlags(flags);
    }
}

}  // namespace tarnwick
