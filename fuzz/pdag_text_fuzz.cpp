// The PDAG text parser on arbitrary bytes: it must end, and every pair it
// finds comes from a group with a "|".

#include <cstdint>
#include <string>

#include "data/all_node_data.hpp"
#include "models/bnlearn/network_bnlearn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tarnwick::AllNodeData store;
    static tarnwick::NetworkBNLearn network(&store, tarnwick::ScoreType::BIC, tarnwick::ScoreFix::None);
    const std::string text(reinterpret_cast<const char*>(data), size);
    network.parsePDAGUndirectedEdges(text);
    if (!network.pdagUndirectedEdges.empty() && text.find('|') == std::string::npos) __builtin_trap();
    return 0;
}
