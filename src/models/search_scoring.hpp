#pragma once
// What a search asks of a network kind's scores. Both kinds implement it; a
// search looks it up once, by the network's kind, and calls it between its
// steps, never per candidate.
//
// A kind with decomposable scores keeps every node's score, so that a step
// rescores only the nodes whose parents changed; a kind without keeps
// nothing and answers every score in full.

namespace tarnwick {

class Network;

class SearchScoring {
public:
    // Readies the node models a search and a score start from (a kind whose
    // nodes keep fitted models fits them; the other does nothing).
    virtual void prepareForSearch() = 0;
    // A search brackets its work with these; a network may keep per-search
    // state for its scores in between.
    virtual void beginSearch() = 0;
    virtual void endSearch() = 0;
    // The network's score, every node's score kept (fatal for a network that
    // is not valid).
    virtual double calculateSearchScore() = 0;
    // Rescores a node whose parents changed, keeping its new score.
    virtual void recalculateNodeScore(unsigned nodeId) = 0;
    // The network's score from the kept node scores.
    virtual double sumNodeScores() = 0;

protected:
    SearchScoring() = default;
    SearchScoring(const SearchScoring&) = default;
    SearchScoring& operator=(const SearchScoring&) = default;
    ~SearchScoring() = default;   // not owned through this interface
};

// The scores of the network's kind: the network itself, seen as its kind.
SearchScoring& searchScoringOf(Network& network);

}  // namespace tarnwick
