#pragma once
// Simulating a factor as the one discrete variable it stands for. A factor
// is held as 0/1 indicator variables (the main one marking its second level,
// one more per further level), each fitted as a continuous node: a linear
// probability model of its level given the factor's parents. Drawn one by
// one as continuous nodes, the indicators would take values such as 0.37 and
// never name a level. Instead the means of all the factor's indicators give
// the probabilities of its levels (each clamped to 0 .. 1, the reference
// level taking what is left, all scaled down when they sum to more than 1),
// one draw of the generator picks the level, and the indicators get 1 for it
// and 0 elsewhere. The draw happens where the last of the factor's
// indicators comes in the simulation order, when every parent of every
// indicator has its value; children of the factor come after it.

#include <map>
#include <set>
#include <vector>

namespace tarnwick {

class Network;
class Node;

class FactorDraws {
public:
    FactorDraws(const Network& network, const std::vector<Node*>& order);
    bool empty() const { return groups_.empty(); }

    // True when `node` is an indicator whose factor is drawn at another node.
    bool passesOver(const Node* node) const { return passed_.count(node) != 0; }
    // True when the factor whose last indicator is `node` is drawn there.
    bool drawsAt(const Node* node) const { return groups_.count(node) != 0; }

    // Draws the factor whose last indicator is `node`, appending one value to
    // each indicator; false when its level could not be drawn (a mean that is
    // not a number: every indicator missing, no draw taken).
    bool draw(const Node* node);

private:
    std::map<const Node*, std::vector<Node*>> groups_;   // last indicator -> main, then further levels
    std::set<const Node*> passed_;
    std::vector<const Node*> coefficientParents_;        // scratch
};

}  // namespace tarnwick
