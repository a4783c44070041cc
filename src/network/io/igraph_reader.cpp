#include "network/io/igraph_reader.hpp"

#include <array>
#include <fstream>
#include <map>

#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/io/node_edge_list_reader.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// The words of one igraph file, read one record at a time.
class WordFile {
public:
    // Fatal `failure` + file name + "!" when the file cannot be opened.
    WordFile(std::string fileName, const char* failure) : fileName_(std::move(fileName)) {
        if (isReadableFile(fileName_)) in_.open(fileName_, std::ios::binary);
        if (!in_.is_open()) fatalError(cat(failure, fileName_, "!"));
    }

    // Fills every word of the record; false when the file ends before it.
    // A file that ends inside a record would lose it: that is an error.
    template <size_t N>
    bool next(std::array<std::string, N>& record) {
        for (size_t k = 0; k < N; ++k) {
            if (!(in_ >> record[k])) {
                if (in_.bad()) fatalError(cat("Cannot read network file: ", fileName_, "!"));
                if (k == 0) return false;
                fatalError(cat("The igraph file ", fileName_, " ends in the middle of a line: its last line has ", k,
                               k == 1 ? " word" : " words", " where a line has ", N, "!"));
            }
            if (record[k].find('\0') != std::string::npos) rejectBinaryNetworkFile(fileName_);
        }
        return true;
    }

    // The first record must be the header line; without it the first
    // node or edge would be taken for the header and lost.
    template <size_t N>
    void header(std::array<std::string, N>& record, const std::array<const char*, N>& expected) {
        if (!next(record)) return;
        for (size_t k = 0; k < N; ++k)
            if (record[k] != expected[k]) {
                std::string want;
                for (const char* w : expected) want += want.empty() ? std::string(w) : cat(" ", w);
                fatalError(cat("The igraph file ", fileName_, " does not start with its header line \"", want,
                               "\"!"));
            }
    }

private:
    std::string fileName_;
    std::ifstream in_;
};

}  // namespace

void readIgraphFiles(const std::string& prefix, Network& network) {
    std::map<std::string, std::string> nameById;
    {
        const std::string nodesFile = prefix + "-nodes.dat";
        WordFile nodes(nodesFile, "Cannot read network node file: ");
        std::array<std::string, 4> record;   // id, name, type, data input number
        nodes.header(record, {"id", "name", "type", "fileno"});
        while (nodes.next(record)) {
            const std::string& id = record[0];
            const std::string& name = record[1];
            // Whole messages on the error channel, naming the file.
            auto earlier = nameById.find(id);
            if (earlier != nameById.end())
                fatalError(cat("Node ", name, " and ", earlier->second, " have the same id ", id, " in the network node "
                               "file ", nodesFile, "!"));
            if (network.hasNode(name))
                fatalError(cat("Node ", name, " is repeated in the network node file ", nodesFile, "!"));
            nameById.emplace(id, name);
            network.addNode(name, cat("network node file ", nodesFile));
        }
    }
    WordFile edges(prefix + "-edges.dat", "Cannot read network edge file: ");
    std::array<std::string, 3> record;   // from id, to id, chi-square
    edges.header(record, {"from", "to", "chisq"});
    while (edges.next(record)) {
        const std::string* names[2] = {nullptr, nullptr};
        for (int end = 0; end < 2; ++end) {
            auto it = nameById.find(record[end]);
            if (it == nameById.end()) {
                printError(cat("Node with id ", record[end], " not found in list of nodes!\n"));
                immediateExit();
            }
            names[end] = &it->second;
        }
        network.addEdgeByName(*names[0], *names[1]);
    }
}

}  // namespace tarnwick
