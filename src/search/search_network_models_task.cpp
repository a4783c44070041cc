/*
 * Leaves the option registry as it is, adding nothing to it.
 */
#include "search/search_network_models_task.hpp"

namespace tarnwick {

void SearchNetworkModelsTask::registerOptions(OptionRegistry&) {}

}  // namespace tarnwick
