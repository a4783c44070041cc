#pragma once

namespace tarnwick {

// The whole run: reads the options, runs the tasks, reports the run time and
// writes the log file. Returns the exit status.
int runProgram(int argc, char** argv);

}  // namespace tarnwick
