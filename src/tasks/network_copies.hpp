#pragma once
// Analysis copies as tasks use them: made and removed through the context,
// which registers the copies. Bootstrap samples are set up on a copy with
// analyses/bootstrap_data.hpp.

#include <string>

#include "analyses/bootstrap_data.hpp"
#include "analyses/network_copy.hpp"

namespace tarnwick {

class Network;
class TaskContext;

// The copy of analyses/network_copy.hpp, registered in the context under
// `name` (a name in use is fatal there) and returned. A source with a loop
// is refused, naming the loop.
Network& makeNetworkCopy(TaskContext& context, Network& source, const std::string& name, bool newData);

// Removes the copy registered under `name` from the context and its own
// variables from the data store (a copy made with new data: its variables
// are its own).
void removeNetworkCopy(TaskContext& context, const std::string& name);

}  // namespace tarnwick
