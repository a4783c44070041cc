// The network file readers on arbitrary files over three loaded variables
// (a and b continuous, d discrete): node and edge lists in each of their
// roles, structure-string files and igraph file pairs (cut at the first NUL
// byte). The first byte picks the reader.

#include <cstdint>
#include <memory>

#include "data/all_node_data.hpp"
#include "fuzz/fuzz_support.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/io/igraph_reader.hpp"
#include "network/io/node_edge_list_reader.hpp"
#include "network/io/structure_file_reader.hpp"

namespace {

void loadStore(tarnwick::AllNodeData& store) {
    using namespace tarnwick;
    for (const char* name : {"a", "b"}) {
        auto d = std::make_unique<CtsData>(name, 1);
        for (double v : {0.5, 1.5, 2.5}) d->addValue(v, false);
        store.addData(std::move(d));
    }
    auto d = std::make_unique<DiscreteData>("d", 2);
    for (const char* v : {"x", "y", "x"}) d->addValue(v, false);
    store.addData(std::move(d));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarnwick;
    if (size == 0) return 0;
    AllNodeData store;
    loadStore(store);
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    fuzzing::refusedIsFine([&] {
        switch (data[0] % 5) {
        case 0:
        case 1:
        case 2: {
            // White and black lists are read into a network of every variable.
            if (data[0] % 5 != 0)
                for (const char* name : {"a", "b", "d"}) network.addNode(name);
            readNodeEdgeListFile(fuzzing::scratchFile("net.dat", rest), static_cast<ListFileRole>(data[0] % 5 + 1),
                                 network);
            break;
        }
        case 3:
            readStructureStringFile(fuzzing::scratchFile("structure.dat", rest), network);
            break;
        default: {
            const auto parts = fuzzing::pieces(data + 1, size - 1, 2);
            fuzzing::scratchFile("g-nodes.dat", parts[0]);
            fuzzing::scratchFile("g-edges.dat", parts[1]);
            readIgraphFiles(fuzzing::scratchDirectory() + "/g", network);
        }
        }
        network.getStructureString(300);
        network.hasLoop();
    });
    return 0;
}
