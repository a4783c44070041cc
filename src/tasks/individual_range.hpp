#pragma once
// The individuals a task works on when it can be limited to some of them:
// a range given by hand (first and last individual, counted from 1, 0 for
// no bound) must lie within the individuals, the first not after the last.

#include <cstddef>
#include <string>

namespace tarnwick {

// Fatal, naming the option, when the range does not fit. `verb` says what
// the task does with the individuals ("output", "impute").
void checkIndividualRange(size_t individuals, unsigned start, unsigned end, const std::string& verb,
                          const std::string& startOption, const std::string& endOption);

}  // namespace tarnwick
