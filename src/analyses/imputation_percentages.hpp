#pragma once
// The report's "Percentage of data imputed (at each step)" value: the share
// of the missing values counted in pass 1 that each pass filled, and the
// share the random fill took, as "p1...p2...p3...p4" with the trailing zero
// steps left off; "N/A" when there was nothing to count.

#include <array>
#include <string>

namespace tarnwick {

// `missingValues` is T, the missing values met in pass 1; `leftAfterPass`
// the values left unimputed after passes 1, 2 and 3 (0 for a pass that did
// not run).
std::string imputedPercentageText(unsigned individualsWithMissingData, unsigned missingValues,
                                  const std::array<unsigned, 3>& leftAfterPass);

}  // namespace tarnwick
