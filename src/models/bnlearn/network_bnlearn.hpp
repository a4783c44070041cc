#pragma once
// A network scored by maximum-likelihood fits: multinomial counts for
// discrete nodes, linear regressions for continuous ones, with the score
// types loglike, BIC, AIC, cost and BICprob. Keeps every node's score so a
// search rescores only the nodes a move changes.
//
// Its search scoring (models/search_scoring.hpp) keeps the node scores; the
// search's inner loop reads and sets them through the plain members below.

#include <memory>
#include <vector>

#include "models/bnlearn/node_scores.hpp"
#include "models/bnlearn/scoring_cache_builder.hpp"
#include "models/bnlearn/scoring_twin.hpp"
#include "models/search_scoring.hpp"
#include "network/network.hpp"

namespace tarnwick {

class NetworkBNLearn : public Network, public SearchScoring {
public:
    NetworkBNLearn(AllNodeData* allNodeData, ScoreType scoreType, ScoreFix scoreFix) : Network(allNodeData, scoreType, scoreFix) {}
    ~NetworkBNLearn() override;

    void calculatePosteriors() override { fitNodeParameters(); }
    void prepareForSearch() override { calculatePosteriors(); }
    void buildParameterLabels() override;
    void outputPriors(const std::string& fileName) override;
    void outputPosteriors(const std::string& fileName) override;
    NetworkKind kind() const override { return NetworkKind::BNLearn; }
    void addNodeForData(unsigned nodeId) override;
    void addNodesForData(const std::vector<unsigned>& numbers) override;
    ScoreContext scoreContext() override;

    // ---- search scoring ----
    void beginSearch() override;
    void endSearch() override;
    double calculateSearchScore() override;
    void recalculateNodeScore(unsigned nodeId) override;
    double sumNodeScores() override;
    // The kept score of a node (0 for a node without one), and its new one.
    double getNodeScore(unsigned nodeId);
    void setNodeScore(unsigned nodeId, double score) { nodeScores.set(nodeId, score); }
    // The score with the kept scores of the nodes id1 and id2 (0 names no
    // node) replaced by fresh ones, which are not kept.
    double scoreWithNodesRescored(double score, unsigned id1, unsigned id2);

    NodeScores nodeScores;
    // Present while a search runs (see ScoringCache).
    std::unique_ptr<ScoringCache> scoringCache;
    // The search's scorers of candidate parent sets, one per thread (see
    // TwinScorer); emptied when a search ends.
    std::vector<std::unique_ptr<TwinScorer>> twinScorers;
    // Scores kept across searches over unchanged data (see KnownScores); not
    // owned, null by default.
    KnownScores* knownScores = nullptr;
};

}  // namespace tarnwick
