#include "tasks/recall_precision.hpp"

#include <charconv>

#include "network/network.hpp"

namespace tarnwick {

void addRecallAndPrecision(Network& truth, Network& learnt, const std::string& learntPrefix, double& recall,
                           double& precision) {
    // The true network's PDAG decides which edges are reversible either way:
    // its own for the recall, the second network's for the precision.
    Network::addEquivalentEdgeRecall(truth, learnt, recall, learntPrefix, true);
    Network::addEquivalentEdgeRecall(learnt, truth, precision, "", false);
}

std::string formatPercentage(double fraction) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, fraction * 100, std::chars_format::general, 4);
    std::string text(buf, r.ptr);
    if (text.size() < 6) text.append(6 - text.size(), ' ');
    return text;
}

}  // namespace tarnwick
