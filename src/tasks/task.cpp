/*
 * Prints a task's name as one line of the report.
 */
#include "tasks/task.hpp"

#include "frame/output.hpp"
#include "frame/text.hpp"

namespace tarnwick {

void Task::printTaskName() const { print(cat("Task name: ", name, "\n")); }

}  // namespace tarnwick
