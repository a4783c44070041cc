/*
 * Stores task types and options and looks options up by their exact text.
 */
#include "tasks/option_registry.hpp"

namespace tarnwick {

size_t OptionRegistry::addTaskType(const std::string& taskOption, Factory create) {
    types_.push_back(TaskType{taskOption, std::move(create)});
    // The number is the index in types_, so entries must keep their places.
    size_t type = types_.size() - 1;
    options_[taskOption] = Option{type, {}};
    return type;
}

const OptionRegistry::Option* OptionRegistry::find(const std::string& option) const {
    auto it = options_.find(option);
    return it == options_.end() ? nullptr : &it->second;
}

}  // namespace tarnwick
