/*
 * Tries each ordered pair of distinct nodes on the network itself, storing the resulting
 * whole-network score as the key, then makes one move from the best group.
 */
#include "search/full_rescoring_strategy.hpp"

#include "search/candidate_groups.hpp"
#include "search/moves.hpp"

namespace tarnwick {

void FullRescoringStrategy::findCandidateMoves() {
    candidateMoves_.clear();
    Network& network = network_;
    const EdgeRules rules(network);
    for (const auto& [y, nodeY] : network.nodes) {
        for (const auto& [x, nodeX] : network.nodes) {
            if (x == y) continue;
            const MoveKind kind = candidateKind(network, rules, *nodeX, *nodeY);
            if (kind == MoveKind::None) continue;
            makeMove(network, x, y);
            // Taking an edge out cannot close a loop, so removals skip the test. A move that
            // closes one is undone unscored.
            if (kind == MoveKind::Removal || !network.edgeClosesLoop(x, y))
                candidateMoves_.insert(network.calculateScore(), x, y);
            undoMove(network, x, y, kind);
        }
    }
}

bool FullRescoringStrategy::makeBestMove(double& score) {
    const double current = score;
    // Keys are scores, not gains: with a current score of -100, a key of -99.5 passes and -100
    // ends the walk.
    return walkGroups(
        candidateMoves_, [&](double b) { return b > current + kTieTolerance; },
        [&](double b, std::set<NodePair>& group) {
            const auto [from, to] = drawMember(group);
            makeMove(network_, from, to);
            score = b;
            return true;
        });
}

}  // namespace tarnwick
