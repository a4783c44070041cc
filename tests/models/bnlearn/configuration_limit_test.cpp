// A node whose discrete parents have more configurations than its index
// can number is scored as not finite (-inf), with and without the search's
// cache, instead of wrapping the index or sizing tables for every
// configuration. Below the limit the score stays finite.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/configuration_count.hpp"
#include "nodes/cts_node.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;

TEST(ConfigurationLimit, ProductStopsAtTheLimitInsteadOfWrapping) {
    // 3^20 = 3486784401 fits a 32-bit index, 3^21 does not.
    uint64_t count = 1;
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(multiplyConfigurations(count, 3, kMaxIndexedConfigurations));
    EXPECT_EQ(count, 3486784401u);
    EXPECT_FALSE(multiplyConfigurations(count, 3, kMaxIndexedConfigurations));
    EXPECT_EQ(count, 3486784401u);
    // 3^40 = 12157665459056928801 fits 64 bits, 3^41 does not.
    count = 1;
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(multiplyConfigurations(count, 3, UINT64_MAX));
    EXPECT_EQ(count, 12157665459056928801u);
    EXPECT_FALSE(multiplyConfigurations(count, 3, UINT64_MAX));
}

// Six individuals, two in each level of the `snps` three-level parents
// s1 .. sN of the node y (so each configuration seen has two values of y).
struct WideNode {
    WideNode(unsigned snps, bool continuous) {
        quietProcess();
        AllNodeData& s = context.allNodeData();
        for (unsigned i = 1; i <= snps; ++i) names.push_back(std::string(1, 's').append(std::to_string(i)));
        for (const std::string& n : names) addDiscrete(s, n, {"0", "0", "1", "1", "2", "2"});
        if (continuous) addCts(s, "y", {1.0, 2.0, 3.0, 4.5, 5.0, 7.0});
        else addDiscrete(s, "y", {"u", "v", "u", "v", "u", "v"});
    }
    // The score of y, without and with the search's cache.
    std::pair<double, double> scoreOfY() {
        NetworkBNLearn network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None);
        for (const std::string& n : names) network.addNode(n);
        network.addNode("y");
        network.setEdgeTypes({});
        for (const std::string& n : names) network.addEdgeByName(n, "y");
        network.buildExcludedIndividuals();
        Node& y = *network.getNode(static_cast<unsigned>(names.size() + 1));
        const double plain = y.prepareAndCalculateScore(network.scoreContext());
        network.prepareForSearch();
        network.beginSearch();
        const double cached = y.prepareAndCalculateScore(network.scoreContext());
        network.endSearch();
        if (auto* cts = dynamic_cast<CtsNode*>(&y)) fittable = cts->fittableConfigurations();
        return {plain, cached};
    }
    TaskContext context;
    std::vector<std::string> names;
    uint64_t fittable = 0;
};

struct LimitCase {
    const char* name;
    bool continuous;
    unsigned parents;
    bool finite;
};

class ConfigurationLimitScore : public ::testing::TestWithParam<LimitCase> {};

TEST_P(ConfigurationLimitScore, FiniteOnlyWithinTheLimit) {
    const LimitCase& c = GetParam();
    WideNode w(c.parents, c.continuous);
    auto [plain, cached] = w.scoreOfY();
    if (c.finite) {
        EXPECT_TRUE(std::isfinite(plain)) << plain;
        EXPECT_EQ(plain, cached);
    } else {
        EXPECT_EQ(plain, -INFINITY);
        EXPECT_EQ(cached, -INFINITY);
    }
    if (c.continuous) {
        EXPECT_EQ(w.fittable, c.finite ? uint64_t{9} : 0u);
    }
}

// A continuous node numbers its configurations with 32 bits: 25 SNP
// parents (3^25 configurations) are too many. A discrete node counts 64-bit
// indexes sparsely: its own 3 levels times 3^39 fit, times 3^40 do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigurationLimitScore,
    ::testing::Values(LimitCase{"ContinuousTwoParents", true, 2, true},
                      LimitCase{"ContinuousTwentyFiveParents", true, 25, false},
                      LimitCase{"DiscreteThirtyNineParents", false, 39, true},
                      LimitCase{"DiscreteFortyParents", false, 40, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarnwick
