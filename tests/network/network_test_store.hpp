#pragma once
// Small data stores for the network tests: continuous, discrete and factor
// variables with a few individuals, held by a task context as in a run.

#include <memory>
#include <string>
#include <vector>

#include "data/all_node_data.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/network_deal.hpp"
#include "support/test_data.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick::testing {

class TestStore {
public:
    TestStore() : context(std::make_unique<TaskContext>()) {}

    AllNodeData& store() { return context->allNodeData(); }

    // A continuous variable of data input `input`; NaN values are missing.
    unsigned cts(const std::string& name, unsigned input, std::vector<double> values = {1, 2, 3}) {
        auto d = std::make_unique<CtsData>(name, input);
        for (double v : values) d->addValue(v, v != v);
        return add(std::move(d));
    }

    // A discrete variable; the level "NA" is missing.
    unsigned discrete(const std::string& name, unsigned input, std::vector<std::string> levels = {"x", "y", "x"}) {
        auto d = std::make_unique<DiscreteData>(name, input);
        for (const std::string& l : levels) d->addValue(l, l == "NA");
        return add(std::move(d));
    }

    // A factor `name` with three levels: the main variable (named after the
    // factor) and one indicator variable per further level, as loading does.
    unsigned factor(const std::string& name, unsigned input, const std::vector<std::string>& otherLevels) {
        return addFactor(store(), name, otherLevels, input, {0, 1, 0}, {0, 1, 0});
    }

    std::unique_ptr<NetworkBNLearn> bnlearn(ScoreType scoreType = ScoreType::BIC, ScoreFix scoreFix = ScoreFix::None) {
        return std::make_unique<NetworkBNLearn>(&store(), scoreType, scoreFix);
    }

    // A bnlearn network holding the named variables (in the order given).
    std::unique_ptr<NetworkBNLearn> networkOf(const std::vector<std::string>& names) {
        auto n = bnlearn();
        for (const std::string& name : names) n->addNode(name);
        return n;
    }

    std::unique_ptr<TaskContext> context;

private:
    unsigned add(std::unique_ptr<Data> d) {
        std::string name = d->name;
        store().addData(std::move(d));
        return store().getDataNumber(name);
    }
};

}  // namespace tarnwick::testing
