/*
 * Takes the single whitespace-delimited word of a file and hands it to the network's own structure
 * string loader, after turning away unreadable, binary and multi-word files in that order.
 */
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
    // The string is the file's one word: a second word (as in "[a]  [b]")
    // would otherwise be dropped without a word.
    std::string word, more;
    in >> word;
    if (!word.empty()) in >> more;
    if (in.bad()) fatalError(cat("Cannot read network file: ", fileName, "!"));
    // Looked for before the extra word is reported, so that raw bytes are not quoted in the
    // message below.
    if (word.find('\0') != std::string::npos || more.find('\0') != std::string::npos) rejectBinaryNetworkFile(fileName);
    if (!more.empty())
        fatalError(cat("The network file ", fileName, " holds more than one word: a structure string has no spaces, "
                       "but \"", word.size() > 300 ? word.substr(0, 300) + "..." : word, "\" is followed by \"",
                       more.size() > 300 ? more.substr(0, 300) + "..." : more, "\"!"));
    // An empty file gets this far too, since both words are then empty, and loads an empty
    // structure string.
    network.loadFromStructureString(word, "");
}

}  // namespace tarnwick
