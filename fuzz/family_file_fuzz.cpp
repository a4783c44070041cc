// Family files (for bootstraps by family) on arbitrary text, over a store of
// three individuals: read whole or refused.

#include <cstdint>
#include <memory>

#include "analyses/bootstrap_data.hpp"
#include "data/all_node_data.hpp"
#include "fuzz/fuzz_support.hpp"
#include "models/bnlearn/network_bnlearn.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    const std::string file = fuzzing::scratchFile("families.fam", {reinterpret_cast<const char*>(data), size});
    AllNodeData store;
    auto d = std::make_unique<CtsData>("a", 1);
    // Three values make three individuals, which the three ID pairs below must match.
    for (double v : {0.5, 1.5, 2.5}) d->addValue(v, false);
    store.addData(std::move(d));
    // The lowest bit of the first byte decides whether the store has IDs, yet that byte also stays
    // in the file text: a file starting with "a" (0x61) gets IDs, one starting with "b" (0x62)
    // does not.
    if (size > 0 && (data[0] & 1)) {
        store.idColumnNames = {"FID", "IID"};
        store.setOrCheckIndividualIds("ids", {"f1", "i1", "f1", "i2", "f2", "i3"});
    }
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    network.addNode("a");
    BootstrapData bootstrap;
    fuzzing::refusedIsFine([&] { readFamilyFile(bootstrap, file, store, network); });
    return 0;
}
