// The discrete score counts configurations in a flat table unless the
// configurations far outnumber the individuals (more than 4n + 4096), when
// it counts only the configurations seen. Both must give the log-likelihood
// and BIC derived by hand.

#include <gtest/gtest.h>

#include <cmath>

#include "models/bnlearn/network_bnlearn.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addDiscrete;
using testing::quietProcess;

// Eleven individuals. Each of the parents a, b, c, d has ten levels: the
// first two individuals share p1, the others have one level each. y is u, v
// for the first two, then alternates.
struct WideParents {
    WideParents() {
        quietProcess();
        AllNodeData& s = context.allNodeData();
        for (const char* name : {"a", "b", "c", "d"})
            addDiscrete(s, name, {"p1", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9", "p10"});
        addDiscrete(s, "y", {"u", "v", "u", "v", "u", "v", "u", "v", "u", "v", "u"});
    }
    // The score of y with the given parents, without and with the search's cache.
    std::pair<double, double> scoreOfY(ScoreType scoreType, std::initializer_list<const char*> parents) {
        NetworkBNLearn network(&context.allNodeData(), scoreType, ScoreFix::None);
        for (const char* n : {"a", "b", "c", "d", "y"}) network.addNode(n);
        network.setEdgeTypes({});
        for (const char* p : parents) network.addEdgeByName(p, "y");
        network.buildExcludedIndividuals();
        Node& y = *network.getNode(5);
        const double plain = y.prepareAndCalculateScore(network.scoreContext());
        network.prepareForSearch();
        network.beginSearch();
        const double cached = y.prepareAndCalculateScore(network.scoreContext());
        network.endSearch();
        return {plain, cached};
    }
    TaskContext context;
};

// Only the first two individuals share a parent configuration, and they
// differ in y: log-likelihood 2 ln(1/2). BIC takes (2 - 1) times the number
// of parent configurations, times ln(11) / 2.
TEST(SparseCounts, ManyConfigurationsScoreAsDerivedByHand) {
    WideParents w;
    const double logLikelihood = 2 * std::log(0.5);
    // 2 x 10^4 configurations for 11 individuals: counted sparsely.
    auto [plain, cached] = w.scoreOfY(ScoreType::LogLike, {"a", "b", "c", "d"});
    EXPECT_NEAR(plain, logLikelihood, 1e-12);
    EXPECT_NEAR(cached, logLikelihood, 1e-12);
    auto [bic, bicCached] = w.scoreOfY(ScoreType::BIC, {"a", "b", "c", "d"});
    EXPECT_NEAR(bic, logLikelihood - 0.5 * std::log(11.0) * 10000, 1e-9);
    EXPECT_NEAR(bicCached, bic, 1e-9);
    // 2 x 10 configurations: the flat table, with the same log-likelihood.
    auto [flat, flatCached] = w.scoreOfY(ScoreType::BIC, {"a"});
    EXPECT_NEAR(flat, logLikelihood - 0.5 * std::log(11.0) * 10, 1e-12);
    EXPECT_NEAR(flatCached, flat, 1e-12);
}

}  // namespace
}  // namespace tarnwick
