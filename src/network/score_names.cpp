/*
 * Turns option words into score settings by exact, case-sensitive comparison, so "BIC" is accepted
 * and "bic" is not. A word that matches nothing ends in fatalError, with the accepted words in the
 * message, instead of falling back to a default.
 */
#include "network/score_names.hpp"

#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

ScoreType parseScoreType(const std::string& word) {
    if (word == "loglike") return ScoreType::LogLike;
    if (word == "BIC") return ScoreType::BIC;
    if (word == "AIC") return ScoreType::AIC;
    if (word == "cost") return ScoreType::Cost;
    if (word == "BICprob") return ScoreType::BICprob;
    if (word == "bayes") fatalError("Bayes not done!");
    fatalError(cat("Network score, ", word, ", not recognized! (Can be: loglike, BIC, AIC, cost or BICprob)"));
}

ScoreFix parseScoreFix(const std::string& word) {
    // An empty word counts as "none", whereas parseScoreType rejects an empty word.
    if (word.empty() || word == "none") return ScoreFix::None;
    if (word == "average") return ScoreFix::Average;
    if (word == "skip") return ScoreFix::Skip;
    fatalError(cat("Network score fix, ", word, ", not recognized! (Can be: none, average or skip)"));
}

}  // namespace tarnwick
