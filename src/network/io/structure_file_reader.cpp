#include "network/io/structure_file_reader.hpp"

#include <fstream>

#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "network/io/node_edge_list_reader.hpp"
#include "network/network.hpp"

namespace tarnwick {

void readStructureStringFile(const std::string& fileName, Network& network) {
    std::ifstream in;
    if (isReadableFile(fileName)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) fatalError(cat("Cannot read network file: ", fileName, "!"));
    std::string word;
    in >> word;
    if (in.bad()) fatalError(cat("Cannot read network file: ", fileName, "!"));
    if (word.find('\0') != std::string::npos) rejectBinaryNetworkFile(fileName);
    network.loadFromStructureString(word, "");
}

}  // namespace tarnwick
