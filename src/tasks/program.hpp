#pragma once
// The tasks folder: the top of the program. One task per option that starts
// one, the task context and network registry, the option table, the
// catalogue, the runner and this program entry.

namespace tarnwick {

// The whole run: reads the options, runs the tasks, reports the run time and
// writes the log file. Returns the exit status. `exiting` is for the
// program's entry, which ends the process right after: the data and the
// networks of the run (at genome scale, hundreds of thousands of objects)
// are then not freed one by one, the exit gives their memory back at once.
// Everything else is destroyed as usual, so no file is left unwritten.
int runProgram(int argc, char** argv, bool exiting = false);

}  // namespace tarnwick
