#pragma once
// The simulation task: draws individuals from a bnlearn network with known
// parameters, either a loaded network (parameters fitted to its data, or
// default parameters when it has nodes without data) or the network of a
// parameter file in the layout of a bnlearn posteriors file. Optionally
// blanks out values to imitate missing data. The simulated values stay in
// the data store and the network holding them stays registered under the
// task's name, for the tasks that follow.
//
// Other tasks run it embedded: they set `name`, `context`, `networkName` (or
// `parameterFileName`), `numberOfSimulations` and `newData`, and call doTask
// only. doTask prints nothing of its own (outputResults is the report), so
// an embedded simulation is silent.

#include <memory>
#include <string>

#include "analyses/imposed_missing_data.hpp"
#include "network/network.hpp"
#include "tasks/network_task.hpp"

namespace tarnwick {

class OptionRegistry;
class BitVector;

class SimulateNetworkDataTask : public NetworkTask {
public:
    void announce() override;
    void doTask() override;
    void outputResults() override;

    static void registerOptions(OptionRegistry& registry);

    // Options.
    std::string parameterFileName;
    unsigned numberOfSimulations = 100;
    std::string whitelistFileName;
    std::string blacklistFileName;
    std::string scoreTypeName = "BIC";
    std::string scoreFixName;
    bool snpIntegers = false;
    ImposedMissingData missingData;
    double imaginarySampleSize = 10.0;
    // The copy of a loaded network gets variables of its own ("<name>-<variable>")
    // instead of taking over the loaded ones; no option sets it.
    bool newData = false;

    // Set while running. Both networks belong to the task context.
    Network* sourceNetwork = nullptr;
    Network* simulationNetwork = nullptr;
    NodeCounts counts;

private:
    void buildFromNetwork();
    void buildFromParameterFile();
    void applyEdgeLists();

    // The simulation network's list as the data were left, for the report.
    std::shared_ptr<const BitVector> excludedIndividuals_;
};

}  // namespace tarnwick
