#include "network/io/output_network_task.hpp"

namespace tarnwick {

void OutputNetworkTask::registerOptions(OptionRegistry&) {}

}  // namespace tarnwick
