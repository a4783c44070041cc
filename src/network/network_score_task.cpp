/*
 * Defines an option registration that leaves the registry untouched.
 */
#include "network/network_score_task.hpp"

namespace tarnwick {

void CalculateNetworkScoreTask::registerOptions(OptionRegistry&) {}

}  // namespace tarnwick
