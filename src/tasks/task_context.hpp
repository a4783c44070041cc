#pragma once
// What tasks share: the data store, the registry of networks, the data-input
// numbers of the input-data tasks, the score code last set by an
// input-network task and the run's random seed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nodes/score_context.hpp"

namespace tarnwick {

class AllNodeData;
class Network;

class TaskContext {
public:
    TaskContext();
    ~TaskContext();
    TaskContext(const TaskContext&) = delete;
    TaskContext& operator=(const TaskContext&) = delete;

    AllNodeData& allNodeData() { return *allNodeData_; }

    // Data inputs, by the name of the input-data task that loaded them.
    unsigned getDataInputNumber(const std::string& taskName) const;
    void registerDataInput(const std::string& taskName);

    // The first and last individual (1-based) of job `job` of `total`.
    // False when the job's share holds no individual (more jobs than
    // individuals); start and end are then both one past the last
    // individual, a range that holds nobody, since an end of 0 would mean
    // "the last individual".
    bool setJobSubset(unsigned job, unsigned total, unsigned& start, unsigned& end) const;

    // Network registry: networks by name, the last added being the previous one.
    void addNetwork(const std::string& name, std::unique_ptr<Network> network);
    std::unique_ptr<Network> removeNetwork(const std::string& name);
    Network* getNetwork(const std::string& name) const;
    Network* getPreviousNetwork(std::string& networkName);
    std::unique_ptr<Network> createNetworkFromData();
    bool hasNetwork(const std::string& name) const { return networks_.count(name) != 0; }

    unsigned nextDataInputNumber = 1;
    std::map<std::string, unsigned> dataInputNumbers;
    ScoreType scoreCode = ScoreType::BIC;
    uint32_t randomSeed = 0;

private:
    // Declaration order is destruction order reversed: networks point into the
    // data, so they go first.
    std::unique_ptr<AllNodeData> allNodeData_;
    std::map<std::string, std::unique_ptr<Network>> networks_;
    std::vector<std::string> networkNames_;
};

}  // namespace tarnwick
