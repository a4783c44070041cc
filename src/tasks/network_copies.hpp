#pragma once
// Analysis copies as tasks use them: made, set up for bootstrap samples and
// removed through the context, which registers the copies.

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

// analyses/bootstrap_data.hpp, for a copy registered in the context.
void setUpBootstrapData(BootstrapData& data, TaskContext& context, Network& copy, const Network& source,
                        bool includeMissing, double percentage);

// Removes the copy registered under `name` from the context and its own
// variables from the data store (a copy made with new data: its variables
// are its own).
void removeNetworkCopy(TaskContext& context, const std::string& name);

}  // namespace tarnwick
