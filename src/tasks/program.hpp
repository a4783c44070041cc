#pragma once
// The tasks folder: the top of the program. One task per option that starts
// one, the task context and network registry, the option table, the
// catalogue, the runner and this program entry.

namespace tarnwick {

// The whole run: reads the options, runs the tasks, reports the run time and
// writes the log file. Returns the exit status.
int runProgram(int argc, char** argv);

}  // namespace tarnwick
