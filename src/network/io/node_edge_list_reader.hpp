#pragma once
// Node and edge list files: one name per line for a node, two names for an
// edge from the first to the second. The same layout serves network files,
// white lists and black lists.

#include <string>
#include <string_view>

namespace tarnwick {

class Network;

// What a list file does to the network it is read into.
enum class ListFileRole : int { network = 1, whitelist = 2, blacklist = 3 };

// One line of a list file. The first name runs up to the first white space;
// the second is everything after that character, unchanged. A line without
// white space names the same node twice, which makes it a node line.
struct ListLine {
    std::string_view first;
    std::string_view second;
    bool oneWord = false;
    bool isNode() const { return oneWord; }
};

// Strips the line's leading and trailing white space and splits it; false
// for a line with nothing left.
bool splitListLine(std::string_view line, ListLine& out);

// Reads every line of the file into the network: node lines add nodes (or
// whitelist or blacklist them), edge lines add edges (or whitelist or
// blacklist them). A file that cannot be read is fatal
// "Cannot read network file: <file>!".
void readNodeEdgeListFile(const std::string& fileName, ListFileRole role, Network& network);

// Fatal error for a network file holding a NUL byte: such a file is binary,
// never a list of names.
[[noreturn]] void rejectBinaryNetworkFile(const std::string& fileName);

}  // namespace tarnwick
