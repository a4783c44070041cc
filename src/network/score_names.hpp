#pragma once
// The words of the score options: score types ("loglike", "BIC", "AIC",
// "cost", "BICprob") and score fixes ("none", "average", "skip"), turned
// into the codes a network keeps. An unknown word ends the run.

#include <string>

namespace tarnwick {

// Score type code of a word (exact, case-sensitive). "bayes" is refused with
// "Bayes not done!"; any other unknown word is a fatal error naming it.
unsigned parseScoreType(const std::string& word);

// Score fix code of a word: "" and "none" 0, "average" 1, "skip" 2; any
// other word is a fatal error naming it.
int parseScoreFix(const std::string& word);

}  // namespace tarnwick
