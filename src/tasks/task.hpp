#pragma once
// The task base class: every task option creates one; the runner calls
// announce, initialise, doTask and outputResults in that order.

#include <string>

namespace tarnwick {

class TaskContext;

class Task {
public:
    virtual ~Task() = default;
    virtual void initialise() {}
    virtual void announce() = 0;
    virtual void outputResults() {}
    virtual void doTask() {}

    void printTaskName() const;

    std::string name;
    TaskContext* context = nullptr;
};

}  // namespace tarnwick
