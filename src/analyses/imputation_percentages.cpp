#include "analyses/imputation_percentages.hpp"

#include "frame/text.hpp"

namespace tarnwick {

std::string imputedPercentageText(unsigned individualsWithMissingData, unsigned missingValues,
                                  const std::array<unsigned, 3>& leftAfterPass) {
    // Individuals with missing data none of whose values was counted (all
    // over the maximum of missing values) would give 0 / 0.
    if (individualsWithMissingData == 0 || missingValues == 0) return "N/A";
    const double t = missingValues;
    const double p1 = (1 - leftAfterPass[0] / t) * 100;
    const double p2 = (1 - leftAfterPass[1] / t) * 100 - p1;
    const double p3 = (1 - leftAfterPass[2] / t) * 100 - p1 - p2;
    const double p4 = 100 - p1 - p2 - p3;
    std::string text = formatNumber(p1);
    if (p2 > 0 || p3 > 0 || p4 > 0) text += cat("...", p2);
    if (p3 > 0 || p4 > 0) text += cat("...", p3);
    if (p4 > 0) text += cat("...", p4);
    return text;
}

}  // namespace tarnwick
