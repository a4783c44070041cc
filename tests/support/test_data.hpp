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

// A factor as loading makes it: the main variable `name` and an indicator
// variable "<name> <level>" for each further level, all of one data input,
// grouped in the store. Returns the main variable's data number.
inline unsigned addFactor(AllNodeData& store, const std::string& name, const std::vector<std::string>& otherLevels,
                          unsigned dataInput, const std::vector<double>& mainValues,
                          const std::vector<double>& levelValues) {
    auto main = std::make_unique<CtsData>(name, dataInput);
    main->isFactor = true;
    main->factorName = name;
    for (double v : mainValues) main->addValue(v, false);
    store.addData(std::move(main));
    std::vector<std::string> levelNames;
    for (const std::string& level : otherLevels) {
        auto d = std::make_unique<CtsData>(name + " " + level, dataInput);
        d->isFactorLevel = true;
        d->factorName = name;
        d->factorLevelName = level;
        for (double v : levelValues) d->addValue(v, false);
        levelNames.push_back(d->name);
        store.addData(std::move(d));
    }
    store.addFactorGroup(name, levelNames);
    return store.getDataNumber(name);
}

}  // namespace tarnwick::testing
