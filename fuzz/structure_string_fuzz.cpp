// Structure strings on arbitrary text over three loaded variables: read
// whole or refused, and a string that is read writes back as a string that
// reads to the same network.

#include <cstdint>
#include <memory>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "fuzz/fuzz_support.hpp"
#include "models/bnlearn/network_bnlearn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    AllNodeData store;
    for (const char* name : {"a", "b", "c"}) {
        auto d = std::make_unique<CtsData>(name, 1);
        d->addValue(1, false);
        store.addData(std::move(d));
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    bool read = false;
    fuzzing::refusedIsFine([&] {
        network.loadFromStructureString(text, "");
        read = true;
    });
    if (!read || network.hasLoop()) return 0;
    const std::string written = network.getStructureString(0);
    NetworkBNLearn back(&store, ScoreType::BIC, ScoreFix::None);
    fuzzing::refusedIsFine([&] { back.loadFromStructureString(written, ""); });
    if (back.getStructureString(0) != written) __builtin_trap();
    return 0;
}
