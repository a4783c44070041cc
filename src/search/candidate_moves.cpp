// The table of candidate moves of the greedy search and the choice of the best move.

#include "network/network_bnlearn.hpp"

namespace tarnwick {

void Network::findCandidateMoves() {}
bool Network::makeBestMove(double&) { return false; }
void NetworkBNLearn::initCandidateMoves() {}
bool NetworkBNLearn::makeBestMove(double&) { return false; }

}  // namespace tarnwick
