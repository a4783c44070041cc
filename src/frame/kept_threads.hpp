#pragma once
// Threads kept for the runs of forEachItem (parallel_items.hpp): started by
// the first run that needs them, then woken for each run, instead of started
// and joined every time (about 0.4 ms for 8 threads against 0.05 ms, at every
// rescoring of a search and every read of a .bed); and what their work keeps
// in thread_local scratch is still there for the next run.
//
// One run at a time: a run asked for while another holds the threads (a run
// inside a run's work, or on another thread meanwhile) is refused, and its
// caller starts threads of its own as before. The threads are never stopped;
// they wait, blocked, until the process ends.

namespace tarnwick {

// The most threads kept besides the caller's.
inline constexpr unsigned kMostKeptThreads = 256;

// Runs task(context, w) for w = 1 .. helpers on kept threads and
// task(context, 0) on the calling thread, and returns once every one of them
// has returned; true. The task must not throw. False, and nothing run, when
// the threads are in use or helpers is 0 or above kMostKeptThreads.
bool runOnKeptThreads(unsigned helpers, void (*task)(void*, unsigned), void* context);

}  // namespace tarnwick
