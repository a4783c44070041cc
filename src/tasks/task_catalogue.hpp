#pragma once
// The catalogue of every task type the program has, with its options. The
// order of registration does not matter: tasks run in the order their
// options appear.

namespace tarnwick {

class OptionRegistry;

// Fills the registry with every task type.
void registerAllTasks(OptionRegistry& registry);

}  // namespace tarnwick
