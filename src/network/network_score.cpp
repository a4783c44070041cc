// The network score: the sum of the node scores of a valid network.

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

// These texts are not all words that parseScoreType reads: LogLike gives "log likelihood" here but
// is read from "loglike".
std::string Network::getScoreTypeName() const {
    switch (scoreType) {
    case ScoreType::LogLike: return "log likelihood";
    case ScoreType::BIC: return "BIC";
    case ScoreType::AIC: return "AIC";
    case ScoreType::Bayes: return "bayes";
    case ScoreType::Cost: return "cost";
    case ScoreType::BICprob: return "BICprob";
    default: return "?";
    }
}

// The three names are the same words parseScoreFix accepts; "?" is not.
std::string Network::getScoreFixName() const {
    switch (scoreFix) {
    case ScoreFix::None: return "none";
    case ScoreFix::Average: return "average";
    case ScoreFix::Skip: return "skip";
    default: return "?";
    }
}

double Network::calculateScore() {
    // Validity is checked before any node is prepared, and the message cuts the structure string
    // after 300 characters.
    if (!isValid()) fatalError(cat("Attempt to evaluate an invalid network!\n", getStructureString(300), "\n"));
    // One context is built before the loop, so all nodes are scored under the same settings.
    const ScoreContext context = scoreContext();
    double score = 0;
    for (auto& [id, node] : nodes) score += node->prepareAndCalculateScore(context);
    return score;
}

// Only the kind comes from the caller; the other settings filled in here are copied from this
// network.
ScoreContext Network::sharedScoreContext(NetworkKind kind) const {
    ScoreContext context;
    context.kind = kind;
    context.scoreType = scoreType;
    context.scoreFix = scoreFix;
    context.edgePriors = constraints.priors();
    context.suppressZeroVarianceWarning = suppressZeroVarianceWarning;
    return context;
}

}  // namespace tarnwick
