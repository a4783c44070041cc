#pragma once
// The members of a network's equivalence class: the orientations of its
// reversible edges that have no loop and the network's own PDAG string.
//
// The reversible edges are numbered like the digits of a binary counter, the
// first edge the lowest digit, a digit 1 meaning the edge is reversed. The
// walk decides the digits from the highest down, 0 before 1, so it meets the
// members in increasing counter value, the network itself (all digits 0)
// first. After each decision it draws the consequences: an open edge whose
// one direction would close a loop or make a v-structure the PDAG lacks is
// put in the other direction, by the orientation rules for equivalence
// classes (an edge into a node that already has a parent not joined to the
// other end; a path of two edges; and the two rules that look one node
// further). A decision whose consequences clash is abandoned at once. For a
// class described by its v-structures these rules leave every open edge free
// to go either way in some member, so the walk never runs into a dead end and
// its time grows with the size of the class, not with 2^k. Every complete
// orientation it reaches is still checked in full (no loop, exactly the
// network's v-structures), so the members it reports never depend on that.
//
// Equivalence is decided on the v-structure texts when the display names
// keep the PDAG string readable (no "<", ":" or space in a name, parentheses
// balanced): the string is then a function of those texts and tells them
// apart. Otherwise the walk only follows loops and compares whole PDAG
// strings, which can take much longer.
//
// The counts walk independent groups of edges one at a time: the edges left
// open once the others are set, grouped by the strongly connected parts of
// the graph in which open edges go both ways. A loop stays within a part and
// a node's open edges all lie in its part, so when each v-structure text can
// only come from one node's parents (the display names of the nodes whose
// parents change are unique) the members are every combination of the
// parts' own members.
//
// The walk keeps memory in proportion to the network, not to the class. It
// hands each member to its caller as a structure string and leaves the
// network's edges alone (unless the names force whole PDAG strings to be
// compared, when it sets them to each orientation it checks and puts them
// back before it returns).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class Network;

// An edge the walk may reverse, in the direction the network has it.
struct ReversibleEdge {
    unsigned from;
    unsigned to;
};

// How many members of a class have the edge from -> to.
struct EdgeMembers {
    unsigned from;
    unsigned to;
    uint64_t members;
};

class EquivalenceClassWalk {
public:
    // `edges` in counter order (first = lowest digit); `pdag` is the
    // network's PDAG string. The network must have no loop.
    EquivalenceClassWalk(Network& network, std::vector<ReversibleEdge> edges, std::string pdag);
    ~EquivalenceClassWalk();
    EquivalenceClassWalk(const EquivalenceClassWalk&) = delete;
    EquivalenceClassWalk& operator=(const EquivalenceClassWalk&) = delete;

    // Calls show(isNetworkItself, structure) for every member in counter
    // order, `structure` being what getStructureString(0) gives on the member
    // (valid during the call); returns the number of members.
    using MemberShow = std::function<void(bool isNetworkItself, const std::string& structure)>;
    uint64_t forEachMember(const MemberShow& show);

    // The number of members.
    uint64_t countMembers();

    // The number of members; `edges` gets every edge that some member has,
    // with the number of members that have it, ordered by child id, then
    // parent id.
    uint64_t countEdgeMembers(std::vector<EdgeMembers>& edges);

private:
    class State;
    std::unique_ptr<State> state_;
};

}  // namespace tarnwick
