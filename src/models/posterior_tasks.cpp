#include "models/posterior_tasks.hpp"

namespace tarnwick {

void CalculatePosteriorTask::registerOptions(OptionRegistry&) {}
void OutputPriorsTask::registerOptions(OptionRegistry&) {}
void OutputPosteriorsTask::registerOptions(OptionRegistry&) {}

}  // namespace tarnwick
