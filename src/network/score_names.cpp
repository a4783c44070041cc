#include "network/score_names.hpp"

#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

unsigned parseScoreType(const std::string& word) {
    if (word == "loglike") return kLogLike;
    if (word == "BIC") return kBIC;
    if (word == "AIC") return kAIC;
    if (word == "cost") return kCost;
    if (word == "BICprob") return kBICprob;
    if (word == "bayes") fatalError("Bayes not done!");
    fatalError(cat("Network score, ", word, ", not recognized! (Can be: loglike, BIC, AIC, cost or BICprob)"));
}

int parseScoreFix(const std::string& word) {
    if (word.empty() || word == "none") return kFixNone;
    if (word == "average") return kFixAverage;
    if (word == "skip") return kFixSkip;
    fatalError(cat("Network score fix, ", word, ", not recognized! (Can be: none, average or skip)"));
}

}  // namespace tarnwick
