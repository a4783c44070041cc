/*
 * Gives the task an empty option registration: it adds no options here.
 */
#include "network/markov_blanket_task.hpp"

namespace tarnwick {

void CalculateMarkovBlanketTask::registerOptions(OptionRegistry&) {}

}  // namespace tarnwick
