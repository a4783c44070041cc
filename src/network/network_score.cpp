// The network score: the sum of the node scores of a valid network.

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

std::string Network::getScoreTypeName() const {
    switch (scoreType) {
    case kLogLike: return "log likelihood";
    case kBIC: return "BIC";
    case kAIC: return "AIC";
    case kBayes: return "bayes";
    case kCost: return "cost";
    case kBICprob: return "BICprob";
    default: return "?";
    }
}

std::string Network::getScoreFixName() const {
    switch (scoreFix) {
    case kFixNone: return "none";
    case kFixAverage: return "average";
    case kFixSkip: return "skip";
    default: return "?";
    }
}

double Network::calculateScore() {
    if (!isValid()) fatalError(cat("Attempt to evaluate an invalid network!\n", getStructureString(300), "\n"));
    const ScoreContext context = scoreContext();
    double score = 0;
    for (auto& [id, node] : nodes) score += node->prepareAndCalculateScore(context);
    return score;
}

ScoreContext Network::sharedScoreContext(NetworkKind kind) const {
    ScoreContext context;
    context.kind = kind;
    context.scoreType = scoreType;
    context.scoreFix = scoreFix;
    context.edgePriors = {&edgeProbabilities, &edgeTypeProbabilities};
    context.suppressZeroVarianceWarning = suppressZeroVarianceWarning;
    return context;
}

}  // namespace tarnwick
