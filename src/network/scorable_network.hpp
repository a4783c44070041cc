#pragma once
// The checks a network must pass before it is scored, fitted or searched:
// no loop (the loop is named), and at least two individuals left once those
// with a missing value in any of its variables are excluded (a warning when
// more than half are excluded).

#include "frame/bit_vector.hpp"

namespace tarnwick {

class Network;

// Fatal, naming the nodes of a loop, when the network has one.
void requireNoLoop(Network& network);

// Fatal when fewer than two individuals are left: the message gives how
// many are excluded, by how many of the network's variables, and the
// remedies. A warning with the counts when more than half are excluded.
void requireIncludedIndividuals(const Network& network, const BitVector& excluded);

}  // namespace tarnwick
