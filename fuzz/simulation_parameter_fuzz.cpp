// Simulation parameter files on arbitrary text, read into an empty network:
// read whole or refused.

#include <cstdint>

#include "analyses/simulation_parameter_file.hpp"
#include "data/all_node_data.hpp"
#include "fuzz/fuzz_support.hpp"
#include "models/bnlearn/network_bnlearn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string file = fuzzing::scratchFile("simulation.txt", {reinterpret_cast<const char*>(data), size});
    AllNodeData store;
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    fuzzing::refusedIsFine([&] {
        readSimulationParameterFile(file, network, 1);
        network.getStructureString(300);
    });
    return 0;
}
