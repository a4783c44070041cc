#pragma once
// A node without data: its kind and number of levels come from the node
// description, for simulating data.

#include "data/data.hpp"
#include "nodes/node.hpp"

namespace tarnwick {

class NoDataNode : public Node {
public:
    NoDataNode(std::string name, NoData* data) : Node(std::move(name)), data(data) {}

    unsigned getDataInputNumber() const override { return data->dataInputNumber; }
    std::string getTypeCode() const override { return "n"; }
    Data* getData() const override { return data; }
    bool isSnp() const override { return data->isSnp; }
    void setSnp(bool s) override { data->isSnp = s; }
    unsigned isNoDataDiscrete() const override { return static_cast<unsigned>(noDataIsDiscrete); }
    unsigned getSimulationLevels() const override { return simulationLevels; }
    void setSimulationLevels(unsigned l) override { simulationLevels = l; }

    int32_t noDataIsDiscrete = 0;
    unsigned simulationLevels = 1;
    NoData* data;
    // The data object, when the store already held another of that name.
    std::unique_ptr<NoData> ownedData;
};

}  // namespace tarnwick
