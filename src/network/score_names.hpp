#pragma once
// The words of the score options: score types ("loglike", "BIC", "AIC",
// "cost", "BICprob") and score fixes ("none", "average", "skip"), turned
// into the settings a network keeps. An unknown word ends the run.

#include <string>

#include "nodes/score_context.hpp"

namespace tarnwick {

// Score type of a word (exact, case-sensitive). "bayes" is refused with
// "Bayes not done!"; any other unknown word is a fatal error naming it.
ScoreType parseScoreType(const std::string& word);

// Score fix of a word: "" and "none" None, "average" Average, "skip" Skip; any
// other word is a fatal error naming it.
ScoreFix parseScoreFix(const std::string& word);

}  // namespace tarnwick
