#pragma once
// What tasks share: the data store, the registry of networks, the data-input
// numbers of the input-data tasks, kept per-individual flag lists, the score
// code last set by an input-network task and the run's random seed.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/bit_vector.hpp"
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

    // Keeps a per-individual flag list until the end of the run.
    const BitVector* keepExcludedIndividuals(std::shared_ptr<const BitVector> list);
    // For work that rebuilds a network's list over and over (a search per
    // individual): how many lists are kept, and the release of every list
    // kept after the first `count` except `stillUsed`, once no node points
    // at them any more.
    size_t keptExcludedIndividuals() const { return excludedIndividualLists_.size(); }
    void releaseExcludedIndividualsAfter(size_t count, const BitVector* stillUsed);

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
    // data and into the kept lists, so they go first.
    std::unique_ptr<AllNodeData> allNodeData_;
    std::vector<std::shared_ptr<const BitVector>> excludedIndividualLists_;
    std::map<std::string, std::unique_ptr<Network>> networks_;
    std::vector<std::string> networkNames_;
};

}  // namespace tarnwick
