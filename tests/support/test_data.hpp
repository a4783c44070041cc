#pragma once
// Building small data stores in tests.

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "data/all_node_data.hpp"

namespace tarnwick::testing {

// A discrete variable; the level name "NA" is missing.
inline DiscreteData* addDiscrete(AllNodeData& store, const std::string& name, std::initializer_list<const char*> values,
                                 unsigned dataInput = 1) {
    auto d = std::make_unique<DiscreteData>(name, dataInput);
    for (const char* v : values) d->addValue(v, std::string(v) == "NA");
    DiscreteData* raw = d.get();
    store.addData(std::move(d));
    return raw;
}

// A continuous variable; NaN is missing.
inline CtsData* addCts(AllNodeData& store, const std::string& name, std::initializer_list<double> values,
                       unsigned dataInput = 2) {
    auto d = std::make_unique<CtsData>(name, dataInput);
    for (double v : values) d->addValue(std::isnan(v) ? 0.0 : v, std::isnan(v));
    CtsData* raw = d.get();
    store.addData(std::move(d));
    return raw;
}

}  // namespace tarnwick::testing
