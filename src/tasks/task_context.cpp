/*
 * Manages the lifetime of the shared data store and networks, numbers the data inputs by task
 * name, and splits the individuals into job ranges.
 */
#include "tasks/task_context.hpp"

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

TaskContext::TaskContext() : allNodeData_(std::make_unique<AllNodeData>()) {}

TaskContext::~TaskContext() {
    networks_.clear();
    allNodeData_.reset();
}

unsigned TaskContext::getDataInputNumber(const std::string& taskName) const {
    auto it = dataInputNumbers.find(taskName);
    if (it == dataInputNumbers.end()) {
        printError(cat("Cannot find data input with task name ", taskName, "!"));
        fatalError("");
    }
    return it->second;
}

void TaskContext::registerDataInput(const std::string& taskName) {
    // A repeated name takes a new number and replaces its old one.
    dataInputNumbers[taskName] = nextDataInputNumber++;
}

bool TaskContext::setJobSubset(unsigned job, unsigned total, unsigned& start, unsigned& end) const {
    const AllNodeData& store = *allNodeData_;
    unsigned n = store.empty() ? 0 : static_cast<unsigned>(store.firstData().getNumberOfValues());
    if (total < job) {
        printError(cat("The job number, ", job, ", may not be larger than the job total, ", total));
        immediateExit();
    }
    // With n = 10 and total = 3 the ranges are 1-3, 4-6 and 7-10; the last end is set to n so that
    // rounding cannot drop an individual.
    double w = static_cast<double>(n) / total;
    start = static_cast<unsigned>((job - 1) * w + 1);
    end = static_cast<unsigned>(job * w);
    if (job == total) end = n;
    if (end >= start) return true;
    // With n = 2 and total = 4, job 1 gets start 1 and end 0, so both become 3.
    start = end = n + 1;
    return false;
}

}  // namespace tarnwick
