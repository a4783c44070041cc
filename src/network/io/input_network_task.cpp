/*
 * Registers no options, so the registry is left as it was.
 */
#include "network/io/input_network_task.hpp"

namespace tarnwick {

void InputNetworkTask::registerOptions(OptionRegistry&) {}

}  // namespace tarnwick
