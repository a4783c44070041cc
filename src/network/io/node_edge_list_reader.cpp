/*
 * Reads node and edge lists line by line into a network. Each line is refused if it holds a NUL
 * byte, split into one or two names, and then, by the role of the file, either changes the graph
 * or records a whitelist or blacklist constraint. Constraint edges are stored as pairs of data
 * numbers, so their names are looked up among the loaded variables. Bad input is fatal, but a node
 * or edge repeated in a network file only prints a warning.
 */
#include "network/io/node_edge_list_reader.hpp"

#include <map>

#include "data/all_node_data.hpp"
#include "data/line_reader.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// A fixed set that does not depend on the locale and takes a plain char, which std::isspace cannot
// do for negative values.
bool isListSpace(char c) { return c == ' ' || c == '\f' || c == '\n' || c == '\r' || c == '\t' || c == '\v'; }

// Where a line of a list file stands, for messages.
struct LinePlace {
    const char* kind;   // "network file", "whitelist file", "blacklist file"
    const std::string& fileName;
    size_t lineNumber;
    std::string text() const { return cat("line ", lineNumber, " of ", kind, " ", fileName); }
};

// A one-word line carries the same name twice, so without the node test every node line would be
// refused here.
void refuseSelfLoop(const ListLine& line, const LinePlace& place) {
    if (!line.isNode() && line.first == line.second)
        fatalError(cat("The edge ", line.first, " --> ", line.second, " on ", place.text(),
                       " goes from a node to itself, which is a loop!"));
}

void readNetworkLine(const ListLine& line, Network& network, const LinePlace& place) {
    const std::string first(line.first);
    refuseSelfLoop(line, place);
    if (line.isNode()) {
        if (!network.hasNode(first)) network.addNode(first, place.text());
        else print(cat("Warning: attempt to add node ", first, " twice!\n"));
        return;
    }
    const std::string second(line.second);
    // Nodes are not created on demand: both ends must already be in the network, so node lines
    // come before the edges that use them.
    if (!network.hasNode(first) || !network.hasNode(second))
        fatalError(cat("Cannot add edge between nodes: ", first, " and ", second, "!"));
    if (!network.hasEdgeByName(first, second)) network.addEdgeByName(first, second);
    else print(cat("Warning: attempt to add edge ", first, "-->", second, " twice!\n"));
}

// The lines of a whitelist's edges, to name both lines of an edge given in
// both directions.
using EdgeLines = std::map<NodePair, size_t>;

void readConstraintLine(const ListLine& line, bool white, Network& network, const LinePlace& place,
                        EdgeLines& edgeLines) {
    const std::string first(line.first);
    if (line.isNode()) {
        if (white) network.addWhitelistNode(first);
        else network.addBlacklistNode(first);
        return;
    }
    if (white) refuseSelfLoop(line, place);
    const AllNodeData& store = *network.allNodeData;
    auto number = [&](const std::string& name) {
        const unsigned n = store.findDataNumber(name);
        // Data number 0 stands for a name that was not found.
        if (n == 0) fatalError(cat("The node ", name, " on ", place.text(), " is not a loaded variable!"));
        return n;
    };
    // Braces evaluate left to right, so when both names are unknown the message names the first.
    NodePair edge{number(first), number(std::string(line.second))};
    if (white) {
        auto reverse = edgeLines.find(NodePair{edge.second, edge.first});
        if (reverse != edgeLines.end())
            fatalError(cat("The edge ", line.second, " --> ", first, " on line ", reverse->second, " and the edge ",
                           first, " --> ", line.second, " on ", place.text(),
                           " whitelist both directions, which is a loop!"));
        edgeLines.emplace(edge, place.lineNumber);
        network.constraints.whitelistEdges.insert(edge);
    } else {
        network.constraints.blacklistEdges.insert(edge);
    }
}

}  // namespace

// The views point into `line`, so they last only as long as its storage. "\tA B C" gives first "A"
// and second "B C"; as trailing white space is stripped beforehand, something always follows the
// separator and second is never empty. A blank line leaves `out` untouched.
bool splitListLine(std::string_view line, ListLine& out) {
    while (!line.empty() && isListSpace(line.front())) line.remove_prefix(1);
    while (!line.empty() && isListSpace(line.back())) line.remove_suffix(1);
    if (line.empty()) return false;
    size_t space = 0;
    while (space < line.size() && !isListSpace(line[space])) ++space;
    out.first = line.substr(0, space);
    out.oneWord = space == line.size();
    out.second = out.oneWord ? line : line.substr(space + 1);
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
    EdgeLines edgeLines;
    const char* kind = role == ListFileRole::network     ? "network file"
                       : role == ListFileRole::whitelist ? "whitelist file"
                                                         : "blacklist file";
    while (reader.nextLine(text)) {
        if (text.find('\0') != std::string_view::npos) rejectBinaryNetworkFile(fileName);
        if (!splitListLine(text, line)) continue;
        const LinePlace place{kind, fileName, reader.lineNumber()};
        switch (role) {
        case ListFileRole::network: readNetworkLine(line, network, place); break;
        case ListFileRole::whitelist: readConstraintLine(line, true, network, place, edgeLines); break;
        case ListFileRole::blacklist: readConstraintLine(line, false, network, place, edgeLines); break;
        }
    }
    // The loop ends both at the end of the file and on a read error; this tells them apart, so a
    // partly read list is not accepted.
    if (reader.failed()) fatalError(cat("Cannot read network file: ", fileName, "!"));
}

}  // namespace tarnwick
