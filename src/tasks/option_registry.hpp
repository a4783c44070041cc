#pragma once
// The table of every option the program knows: for each task type the option
// that creates a task, and for each further option the task type it belongs
// to and what it does to the most recent task of that type.

#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/option_reader.hpp"
#include "tasks/task.hpp"

namespace tarnwick {

class OptionRegistry {
public:
    using Factory = std::function<std::unique_ptr<Task>()>;
    using Handler = std::function<void(Task&, OptionReader&)>;

    struct TaskType {
        std::string taskOption;
        Factory create;
    };
    struct Option {
        size_t taskType;
        Handler apply;   // empty for the task option itself
    };

    // Registers a task type and its task option; returns the type's number.
    size_t addTaskType(const std::string& taskOption, Factory create);

    // Registers a further option of a task type. The handler gets the task as
    // its own class.
    template <class T, class F>
    void add(size_t type, const std::string& option, F handler) {
        options_[option] = Option{type, [handler](Task& t, OptionReader& r) { handler(static_cast<T&>(t), r); }};
    }

    // The usual option kinds.
    template <class T>
    void addName(size_t type, const std::string& option) {
        add<T>(type, option, [](T& t, OptionReader& r) { t.name = r.nextStringValue(); });
    }
    template <class T>
    void addString(size_t type, const std::string& option, std::string T::*field) {
        add<T>(type, option, [field](T& t, OptionReader& r) { t.*field = r.nextStringValue(); });
    }
    // The two names of a task that works on a network: "<task option>-name",
    // the task's own, and "<task option>-network-name", the network's.
    template <class T>
    void addNameAndNetworkName(size_t type) {
        const std::string prefix = types_[type].taskOption;
        addName<T>(type, prefix + "-name");
        addString<T>(type, prefix + "-network-name", &T::networkName);
    }
    // Every integer option is a count: a whole number from 0 to the largest
    // the field holds; anything else stops the run naming the option.
    template <class T, class V>
    void addInt(size_t type, const std::string& option, V T::*field) {
        add<T>(type, option, [field](T& t, OptionReader& r) {
            t.*field = static_cast<V>(r.nextCountValue(static_cast<unsigned long long>(std::numeric_limits<V>::max())));
        });
    }
    template <class T>
    void addDouble(size_t type, const std::string& option, double T::*field) {
        add<T>(type, option, [field](T& t, OptionReader& r) { t.*field = r.nextDoubleValue(); });
    }
    // A job of a split run: "i t", job i (from 1) of t jobs.
    template <class T>
    void addJob(size_t type, const std::string& option, unsigned T::*job, unsigned T::*total) {
        add<T>(type, option, [job, total](T& t, OptionReader& r) {
            t.*job = static_cast<unsigned>(r.nextCountValue(std::numeric_limits<unsigned>::max()));
            if (t.*job == 0) r.badValue(r.valuesTaken().back(), "is not a job number (jobs count from 1)");
            t.*total = static_cast<unsigned>(r.nextCountValue(std::numeric_limits<unsigned>::max()));
            if (t.*total == 0) r.badValue(r.valuesTaken().back(), "is not a job total (at least 1)");
        });
    }
    // A positive, finite number (an imaginary sample size).
    template <class T>
    void addPositive(size_t type, const std::string& option, double T::*field) {
        add<T>(type, option, [field](T& t, OptionReader& r) {
            t.*field = r.nextDoubleValue();
            if (!(t.*field > 0)) r.badValue(r.valuesTaken().back(), "is not a positive number");
        });
    }
    template <class T>
    void addFlag(size_t type, const std::string& option, bool T::*field) {
        add<T>(type, option, [field](T& t, OptionReader&) { t.*field = true; });
    }

    const Option* find(const std::string& option) const;
    const TaskType& taskType(size_t type) const { return types_[type]; }
    size_t numberOfTaskTypes() const { return types_.size(); }

private:
    std::vector<TaskType> types_;
    std::map<std::string, Option> options_;
};

}  // namespace tarnwick
