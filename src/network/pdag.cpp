// The PDAG string of a network and the reading of its undirected edges.
//
// The string lists the skeleton and the v-structures, the two things that
// decide a network's equivalence class: "(d)" for a node without edges,
// "(a|b:c)" for the undirected edges from a to b and to c, "(c<a:b)" for a
// child c with the non-adjacent parents a and b. All names are display names
// and every run is in byte order, so equivalent networks give equal strings.

#include <map>
#include <set>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "network/pdag_text.hpp"

namespace tarnwick {

std::string Network::getPDAGString() {
    if (hasLoop()) {
        printLoopNodes();
        print("\n");
        print(cat(getStructureString(0), "\n"));
        fatalError("Unable to get string for PDAG as the network has a loop in it!");
    }

    std::set<std::string> vStructures;
    std::set<std::string> directedPairs;
    std::set<std::string> parentless;
    for (const auto& [id, node] : nodes) {
        const std::map<unsigned, Node*>& parents = node->parents;
        if (parents.empty()) {
            parentless.insert(node->getDisplayName());
            continue;
        }
        if (parents.size() < 2) continue;
        const std::string child = node->getDisplayName();
        for (auto p = parents.begin(); p != parents.end(); ++p) {
            for (auto q = std::next(p); q != parents.end(); ++q) {
                if (p->second->parents.count(q->first) || q->second->parents.count(p->first)) continue;
                const std::string pName = p->second->getDisplayName();
                const std::string qName = q->second->getDisplayName();
                vStructures.insert(pdag::vStructureText(child, pName, qName));
                directedPairs.insert(pdag::pairString(pName, child));
                directedPairs.insert(pdag::pairString(qName, child));
            }
        }
    }

    std::map<std::string, std::set<std::string>> undirected;
    for (const auto& [id, node] : nodes) {
        if (node->parents.empty()) continue;
        const std::string child = node->getDisplayName();
        for (const auto& [pid, parent] : node->parents) {
            const std::string parentName = parent->getDisplayName();
            if (directedPairs.count(pdag::pairString(child, parentName))) continue;
            if (child <= parentName) undirected[child].insert(parentName);
            else undirected[parentName].insert(child);
        }
    }

    // Every name that stands on some edge, which makes a node not isolated.
    std::set<std::string> joined;
    for (const auto& [x, ys] : undirected) {
        joined.insert(x);
        joined.insert(ys.begin(), ys.end());
    }
    for (const std::string& pair : directedPairs) {
        const size_t space = pair.find(' ');
        joined.insert(pair.substr(0, space));
        joined.insert(pair.substr(space + 1));
    }

    std::string result;
    for (const std::string& name : parentless)
        if (!joined.count(name)) result += cat("(", name, ")");
    for (const auto& [x, ys] : undirected) {
        result += "(";
        result += x;
        result += "|";
        bool first = true;
        for (const std::string& y : ys) {
            if (!first) result += ":";
            result += y;
            first = false;
        }
        result += ")";
    }
    for (const std::string& v : vStructures) result += cat("(", v, ")");
    return result;
}

void Network::parsePDAGUndirectedEdges(const std::string& pdag) {
    pdagUndirectedEdges.clear();
    size_t from = 0;
    for (;;) {
        const size_t open = pdag.find('(', from);
        const size_t close = pdag.find(')', from);
        if (open == std::string::npos || close == std::string::npos || open + 2 > close) break;
        const std::string group = pdag.substr(open + 1, close - open - 1);
        from = close + 1;

        const size_t bar = group.find('|');
        if (bar == std::string::npos) continue;   // an isolated node or a v-structure
        const size_t angle = group.find('<');
        const size_t headEnd = angle != std::string::npos ? angle : bar;
        const std::string head = group.substr(0, headEnd);

        std::set<std::string> names;
        const std::string rest = group.substr(headEnd + 1);
        size_t start = 0;
        for (;;) {
            const size_t colon = rest.find(':', start);
            names.insert(rest.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        for (const std::string& name : names) pdagUndirectedEdges.emplace_back(head, name);
    }
}

}  // namespace tarnwick
