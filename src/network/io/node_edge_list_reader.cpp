#include "network/io/node_edge_list_reader.hpp"

#include "data/all_node_data.hpp"
#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

bool isListSpace(char c) { return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v'; }

void readNetworkLine(const ListLine& line, Network& network) {
    const std::string first(line.first);
    if (line.isNode()) {
        if (!network.hasNode(first)) network.addNode(first);
        else print(cat("Warning: attempt to add node ", first, " twice!\n"));
        return;
    }
    const std::string second(line.second);
    if (!network.hasNode(first) || !network.hasNode(second))
        fatalError(cat("Cannot add edge between nodes: ", first, " and ", second, "!"));
    if (!network.hasEdgeByName(first, second)) network.addEdgeByName(first, second);
    else print(cat("Warning: attempt to add edge ", first, "-->", second, " twice!\n"));
}

void readConstraintLine(const ListLine& line, bool white, Network& network) {
    const std::string first(line.first);
    if (line.isNode()) {
        if (white) network.addWhitelistNode(first);
        else network.addBlacklistNode(first);
        return;
    }
    const AllNodeData& store = *network.allNodeData;
    NodePair edge{store.getDataNumber(first), store.getDataNumber(std::string(line.second))};
    if (white) network.whitelistEdges.insert(edge);
    else network.blacklistEdges.insert(edge);
}

}  // namespace

bool splitListLine(std::string_view line, ListLine& out) {
    while (!line.empty() && isListSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isListSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) return false;
    size_t space = 0;
    while (space < line.size() && !isListSpace(line[space])) ++space;
    out.first = line.substr(0, space);
    out.second = space == line.size() ? line : line.substr(space + 1);
    return true;
}

void rejectBinaryNetworkFile(const std::string& fileName) {
    fatalError(cat("The network file ", fileName, " is not a text file: it holds a NUL byte!"));
}

void readNodeEdgeListFile(const std::string& fileName, ListFileRole role, Network& network) {
    LineReader reader;
    if (!reader.open(fileName)) fatalError(cat("Cannot read network file: ", fileName, "!"));
    std::string_view text;
    ListLine line;
    while (reader.nextLine(text)) {
        if (text.find('\0') != std::string_view::npos) rejectBinaryNetworkFile(fileName);
        if (!splitListLine(text, line)) continue;
        switch (role) {
        case ListFileRole::network: readNetworkLine(line, network); break;
        case ListFileRole::whitelist: readConstraintLine(line, true, network); break;
        case ListFileRole::blacklist: readConstraintLine(line, false, network); break;
        }
    }
    if (reader.failed()) fatalError(cat("Cannot read network file: ", fileName, "!"));
}

}  // namespace tarnwick
