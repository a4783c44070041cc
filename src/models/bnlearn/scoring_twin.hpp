#pragma once
// Scores nodes of a bnlearn network under parent sets other than their own,
// for the candidate moves of a search, without changing the nodes or the
// network, so that many candidates can be scored at once on several threads.
//
// A node is scored through its twin: a node of the same class over the same
// data, with the same id, name and excluded individuals, whose parents are
// set to the candidate's. The twin's score is the score the node itself
// would have with those parents. A twin prints nothing: it reports a zero
// variance it met, and the caller prints the node's warning in the order a
// one-by-one scoring would have. Each scorer keeps its own twins and serves
// one thread.
//
// A scorer lives for one search, over which the data and the score type do
// not change, so a node's score under a parent set is the same whenever it
// is asked for: the scorer keeps the scores it worked out by node and parent
// set, with the zero variance they met, and answers a repeated question
// (a removal and a reversal that leave a node the same parents, a set
// scored again after a later move) from them. It keeps the recent ones
// only: a genome-scale search asks about millions of parent sets once each,
// and a memo of them all would outgrow the data it scores. A set that a
// side-by-side fit covered (below) is seldom asked again within a search,
// and by then a genome-scale search has asked about more sets than the
// memo holds: such results are kept only when the scores are carried
// across searches (a KnownScores is given).
//
// The scores can outlive the search in a KnownScores (its header says how).
//
// A question may come with a floor, the node's stored score, when only a
// score above it matters to the caller (a candidate is kept only when it
// raises the score). A continuous node's candidates fitted side by side
// may then be answered by a bound instead of their score: a number at least
// their score and at most the floor, so that the caller's gain is at most
// 0 as it would have been. Bounds are kept apart from the scores (as the
// side-by-side scores are: only when scores are carried), never carried
// out of the search, and answer a later question only when they do not
// exceed its floor; otherwise the set is fitted in full.

#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "models/bnlearn/known_scores.hpp"
#include "nodes/candidate_fits.hpp"

namespace tarnwick {

class CtsBNLearnNode;
class DiscreteBNLearnNode;
class Network;
class NetworkBNLearn;
class Node;

class TwinScorer {
public:
    // Answers also from `carried` (may be null), which must not change while
    // the scorer lives.
    TwinScorer(NetworkBNLearn& network, const KnownScores* carried) : network_(network), carried_(carried) {}
    ~TwinScorer();
    TwinScorer(const TwinScorer&) = delete;
    TwinScorer& operator=(const TwinScorer&) = delete;

    // Whether every node of the network can be scored through a twin.
    static bool supports(const Network& network);

    // The score of `node` with the given parents; `zeroVariance` is set when
    // a fit met a zero variance. `upcoming`, when given, lists parents that
    // the next questions about this node will add to its own parents, one
    // each and in that order; a discrete node may count them in the same
    // pass over the data, and a continuous node fit them side by side with
    // this question when it adds one parent too, keeping their scores for
    // when they are asked. The scores are the same with or without it. With
    // a finite `floor`, the answer may be a bound in (score, floor] (see
    // above); such an answer never meets a zero variance.
    double score(const Node& node, const std::map<unsigned, Node*>& parents, bool& zeroVariance,
                 const std::vector<const Node*>* upcoming = nullptr,
                 double floor = -std::numeric_limits<double>::infinity());

    // Moves the scores this scorer worked out into `known` while it has room
    // for them (KnownScores::kMostEntries); those it holds already stay.
    void moveScoresTo(KnownScores& known);

private:
    // A node's twin, with its class, made when the node is first asked about.
    struct Twin {
        std::unique_ptr<Node> node;          // null for a node without data
        CtsBNLearnNode* cts = nullptr;       // node, when continuous
        DiscreteBNLearnNode* discrete = nullptr;   // node, when discrete
    };
    Twin& twinOf(const Node& node);
    // The side-by-side fit of the question (parents, which add one to the
    // node's) and of the upcoming ones not known yet; true with `score` (and
    // `zeroVariance` when the fit met one) when the question itself was
    // fitted that way.
    bool scoreSideBySide(const Node& node, CtsBNLearnNode& twin, const std::map<unsigned, Node*>& parents,
                         const std::vector<const Node*>& upcoming, double floor, double& score, bool& zeroVariance);
    void remember(const std::vector<unsigned>& key, const KnownScores::Entry& entry);
    NetworkBNLearn& network_;
    const KnownScores* carried_;
    std::map<unsigned, Twin> twins_;   // by node id
    // The twin asked about last: questions come in runs about one node.
    unsigned lastId_ = 0;
    Twin* last_ = nullptr;
    using Known = KnownScores::Entry;
    // (node id, parent ids) -> what it scored, in two generations: when the
    // newer one holds kMostKnown entries it becomes the older one and the
    // older one is dropped, so at most 2 * kMostKnown are kept.
    static constexpr size_t kMostKnown = size_t{1} << 15;
    ParentSetScores known_, older_;
    // (node id, parent ids) -> a bound of its score (see above), emptied
    // when it holds kMostKnown.
    ParentSetScores bounds_;
    // The bound kept for a key when it is at most `floor`, or null.
    const Known* boundBelow(const std::vector<unsigned>& key, double floor) const;
    // The answer to a question the last side-by-side fit covered (its
    // score, or its bound when that is at most `floor`): the next questions
    // are those it fitted, so they are answered from its results without a
    // look-up in the memo. False when it did not cover the question.
    bool relayed(const std::vector<unsigned>& key, double floor, bool& zeroVariance, double& score);
    size_t relayCount_ = 0;   // the questions of fits_ that relayed() answers (from the second)
    size_t relayNext_ = 1;    // and the one expected next
    // The score kept for a key: this scorer's own, then the carried ones.
    const Known* recall(const std::vector<unsigned>& key) const;
    // A question's key: the node's id, then its parents' ids in order; and
    // the key of `base` (a key) with the parent `added` put in its place.
    static void writeKey(unsigned nodeId, const std::map<unsigned, Node*>& parents, std::vector<unsigned>& key);
    static void keyWithAdded(const std::vector<unsigned>& base, unsigned added, std::vector<unsigned>& key);
    // Sets fitParents_[0 .. count) to the node's parents with fitAdded_[j] each.
    void setFitParents(const Node& node, size_t count);
    std::vector<unsigned> key_;
    // Scratch of the side-by-side fits: each candidate's parents and key.
    // A candidate's parents are the node's with its added one: the sets of
    // the last fit are kept with the parents they shared (fitBase_, the
    // node's id first), and a fit over the same ones changes only the
    // added parent of each set it reuses, without copying a tree.
    std::vector<CandidateFit> fits_;
    std::vector<std::map<unsigned, Node*>> fitParents_;
    std::vector<unsigned> fitParentsAdded_;   // the added parent of each of fitParents_
    std::vector<unsigned> fitBase_, baseKey_;
    std::vector<const Node*> fitAdded_;
    std::vector<std::vector<unsigned>> declined_;   // the keys the last one did not fit
    std::vector<std::vector<unsigned>> fitKeys_;
    std::vector<double> fitScores_;
};

}  // namespace tarnwick
