// Simulating one individual at a node of a bnlearn network, and the default
// distributions, checked against the generator's draws worked out
// independently and against Boost's normal quantile.

#include <gtest/gtest.h>

#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>
#include <map>

#include "frame/output.hpp"
#include "frame/random.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "support/fatal_check.hpp"
#include "support/generator_replica.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::seedForFirstDraw;

using Cumulative = std::map<unsigned, double>;

// A network over variables made for the test, its nodes reached by name.
struct Fixture {
    Fixture() : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) { testing::quietProcess(); }
    AllNodeData& store() { return context.allNodeData(); }
    unsigned id(const std::string& name) { return store().getDataNumber(name); }
    void node(const std::string& name) { network.addNode(name); }
    DiscreteBNLearnNode& discrete(const std::string& name) {
        return *dynamic_cast<DiscreteBNLearnNode*>(network.getNode(id(name)));
    }
    CtsBNLearnNode& cts(const std::string& name) { return *dynamic_cast<CtsBNLearnNode*>(network.getNode(id(name))); }
    void edge(const std::string& from, const std::string& to) { network.addEdge(id(from), id(to)); }
    TaskContext context;
    NetworkBNLearn network;
};

void expectCumulative(const Cumulative& actual, const Cumulative& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (const auto& [level, value] : expected) {
        ASSERT_TRUE(actual.count(level)) << "level " << level;
        EXPECT_DOUBLE_EQ(actual.at(level), value) << "level " << level;
    }
}

// B (levels w x y z) with parent A (levels a b). Under A = a the counts of
// w, x, y, z are 1, 2, 3, 4 out of 10: probabilities 0.1, 0.2, 0.3, 0.4.
// A = b was never seen as a parent configuration, but B = w under A = b has
// a count of 10 in the configuration counts (so the marginal distribution
// differs from the conditional one: w 11, x 2, y 3, z 4 out of 20).
struct CountedPair : Fixture {
    CountedPair() {
        addDiscrete(store(), "A", {"a", "b"});
        addDiscrete(store(), "B", {"w", "x", "y", "z"});
        node("A");
        node("B");
        edge("A", "B");
        // Configuration index of B: level(B) + 4 * (level(A) - 1).
        discrete("B").setCounts({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 10}}, {{1, 10}});
        discrete("B").getDiscreteData()->values.clear();
        discrete("B").getDiscreteData()->missing.clear();
    }
    unsigned drawAt(unsigned parentLevel, int g) {
        discrete("A").setLevel(parentLevel);
        seedRandom(seedForFirstDraw(g));
        discrete("B").simulateValue(false);
        return discrete("B").getLevel();
    }
};

TEST(DiscreteSimulation, DrawsTheFirstLevelWhoseCumulativeProbabilityHoldsTheDraw) {
    // Cumulative 0.1, 0.3, 0.6 for w, x, y; z takes the rest. u = g / 32767.
    struct Case { int g; unsigned level; };
    const Case cases[] = {{0, 1},     {3276, 1},  {3277, 2},  {9830, 2},
                          {9831, 3},  {19660, 3}, {19661, 4}, {32767, 4}};
    CountedPair f;
    for (const Case& c : cases) EXPECT_EQ(f.drawAt(1, c.g), c.level) << "draw " << c.g;
    expectCumulative(f.discrete("B").cumulativeProbabilities().at(1), {{1, 0.1}, {2, 0.1 + 0.2}, {3, 0.1 + 0.2 + 0.3}});

    // Every draw appended the chosen level as a present value.
    const DiscreteData& data = *f.discrete("B").getDiscreteData();
    ASSERT_EQ(data.values.size(), 8u);
    EXPECT_EQ(data.values[0], 1u);
    EXPECT_EQ(data.values[7], 4u);
    EXPECT_FALSE(data.missing.any());
}

TEST(DiscreteSimulation, UnseenParentConfigurationUsesTheMarginalDistribution) {
    CountedPair f;
    // Marginal: 11, 2, 3, 4 of 20, cumulative 0.55, 0.65, 0.8.
    EXPECT_EQ(f.drawAt(2, 18021), 1u);   // u = 0.549974
    EXPECT_EQ(f.drawAt(2, 18022), 2u);   // u = 0.550005
    EXPECT_EQ(f.drawAt(2, 26213), 3u);   // u = 0.799982
    EXPECT_EQ(f.drawAt(2, 26214), 4u);
    expectCumulative(f.discrete("B").cumulativeProbabilities().at(2), {{1, 11.0 / 20}, {2, 11.0 / 20 + 2.0 / 20},
                                                                     {3, 11.0 / 20 + 2.0 / 20 + 3.0 / 20}});
}

TEST(DiscreteSimulation, ADistributionOnceBuiltIsKeptWhenTheCountsChange) {
    CountedPair f;
    EXPECT_EQ(f.drawAt(1, 3277), 2u);
    f.discrete("B").setCounts({{4, 7}}, {{1, 7}});   // now only z under A = a
    EXPECT_EQ(f.drawAt(1, 3277), 2u);
    // A distribution given from outside replaces it.
    f.discrete("B").setCumulativeProbabilities(1, {{1, 0.5}, {2, 0.6}, {3, 0.7}});
    EXPECT_EQ(f.drawAt(1, 3277), 1u);
}

TEST(DiscreteSimulation, LevelsBeyondTheLastCumulativeValueAndOneLevelNodes) {
    Fixture f;
    addDiscrete(f.store(), "T", {"p", "q", "r"});
    addDiscrete(f.store(), "S", {"s"});
    f.node("T");
    f.node("S");
    // Not normalised: a draw above 0.5 finds no level and takes the level
    // after the last key.
    f.discrete("T").setCumulativeProbabilities(0, {{1, 0.2}, {2, 0.5}});
    seedRandom(seedForFirstDraw(20000));
    f.discrete("T").simulateValue(false);
    EXPECT_EQ(f.discrete("T").getLevel(), 3u);
    // One level: an empty distribution, always level 1, and no draw is skipped.
    f.discrete("S").setCumulativeProbabilities(0, {});
    for (int g : {0, 32767}) {
        seedRandom(seedForFirstDraw(g));
        f.discrete("S").simulateValue(false);
        EXPECT_EQ(f.discrete("S").getLevel(), 1u);
    }
}

// The counts and distributions a node keeps aside (made on first use) go to
// a copy of it and stay the copy's own when the source is cleared or changes.
TEST(DiscreteSimulation, ACopiedModelKeepsItsCountsAndDrawsAfterTheSourceChanges) {
    for (bool release : {false, true}) {
        Fixture f;
        processState().freeMemory = release;
        // B under A = a: w, w, x; under A = b: x. Counts by configuration
        // level(B) + 2 * (level(A) - 1): 1 -> 2, 2 -> 1, 4 -> 1.
        addDiscrete(f.store(), "A", {"a", "a", "a", "b"});
        addDiscrete(f.store(), "B", {"w", "w", "x", "x"});
        f.node("A");
        f.node("B");
        f.edge("A", "B");
        NetworkBNLearn copy(&f.store(), ScoreType::BIC, ScoreFix::None);
        copy.addNode("A");
        copy.addNode("B");
        copy.addEdge(f.id("A"), f.id("B"));
        auto& target = *dynamic_cast<DiscreteBNLearnNode*>(copy.getNode(f.id("B")));
        DiscreteBNLearnNode& source = f.discrete("B");
        source.countConfigurations();
        source.copyFittedModelTo("", target, f.network, copy, false);
        source.clearModel();
        source.setCounts({{3, 5}}, {{2, 5}});
        EXPECT_EQ(target.configurationCounts(), (CountsByConfiguration{{1, 2}, {2, 1}, {4, 1}}));
        EXPECT_EQ(target.parentConfigurationCounts(), (CountsByConfiguration{{1, 3}, {2, 1}}));
        // Under A = a: w with 2/3; the draw 21844 / 32767 = 0.66665 is w, 21845 is x.
        copy.getNode(f.id("A"))->setLevel(1);
        for (const auto& [g, level] : {std::pair{21844, 1u}, std::pair{21845, 2u}}) {
            seedRandom(seedForFirstDraw(g));
            target.simulateValue(false);
            EXPECT_EQ(target.getLevel(), level) << "draw " << g;
        }
        expectCumulative(target.cumulativeProbabilities().at(1), {{1, 2.0 / 3}});
        EXPECT_TRUE(source.cumulativeProbabilities().empty());
        processState().freeMemory = false;
    }
}

TEST(DiscreteDefaults, SnpNodeOfThreeLevelsGetsGenotypeFrequencies) {
    Fixture f;
    auto data = std::make_unique<DiscreteData>("g", 0);
    data->isSnp = true;
    f.store().addData(std::move(data));
    f.node("g");
    DiscreteBNLearnNode& g = f.discrete("g");
    g.setSimulationLevels(3);
    g.setDefaultParameters();
    EXPECT_EQ(g.getLevelName(1), "0");
    EXPECT_EQ(g.getLevelName(2), "1");
    EXPECT_EQ(g.getLevelName(3), "2");
    expectCumulative(g.cumulativeProbabilities().at(0), {{1, 0.25}, {2, 0.75}});
    // 0.25, 0.5, 0.25 by the draw.
    struct Case { int g; unsigned level; };
    for (const Case& c : {Case{8191, 1}, Case{8192, 2}, Case{24575, 2}, Case{24576, 3}}) {
        seedRandom(seedForFirstDraw(c.g));
        g.simulateValue(false);
        EXPECT_EQ(g.getLevel(), c.level) << "draw " << c.g;
    }
}

TEST(DiscreteDefaults, UniformForEveryConfigurationOfTheParentsSimulationLevels) {
    Fixture f;
    f.store().addData(std::make_unique<DiscreteData>("child", 0));
    f.store().addData(std::make_unique<DiscreteData>("parent", 0));
    f.node("child");
    f.node("parent");
    f.edge("parent", "child");
    f.discrete("child").setSimulationLevels(4);
    // The parent (a larger id) has not set its own levels yet.
    f.discrete("parent").setSimulationLevels(3);
    f.discrete("child").setDefaultParameters();
    const auto& maps = f.discrete("child").cumulativeProbabilities();
    ASSERT_EQ(maps.size(), 3u);
    for (unsigned p = 1; p <= 3; ++p) expectCumulative(maps.at(p), {{1, 0.25}, {2, 0.5}, {3, 0.75}});
    EXPECT_EQ(f.discrete("child").getNumberOfLevels(), 4u);
}

TEST(DiscreteDefaults, NodeWithDataKeepsItsLevels) {
    // A node with data in a network that also has nodes without data has no
    // simulation levels of its own: its data's levels are drawn uniformly.
    Fixture f;
    addDiscrete(f.store(), "d", {"low", "high", "low"});
    addDiscrete(f.store(), "one", {"only"});
    f.node("d");
    f.node("one");
    f.edge("one", "d");
    DiscreteBNLearnNode& d = f.discrete("d");
    d.setDefaultParameters();
    EXPECT_EQ(d.getNumberOfLevels(), 2u);
    EXPECT_EQ(d.getLevelName(1), "low");
    // One parent of one level: configuration 1 (index 0 is for no parents).
    ASSERT_EQ(d.cumulativeProbabilities().size(), 1u);
    expectCumulative(d.cumulativeProbabilities().at(1), {{1, 0.5}});
}

// ---- continuous nodes ----

double quantile(int g) {
    return boost::math::quantile(boost::math::normal(0.0, 1.0), g / 32767.0);
}

std::unique_ptr<RegressionParameters> record(double intercept, std::map<unsigned, double> coefficients,
                                             double variance) {
    auto r = std::make_unique<RegressionParameters>();
    r->intercept = intercept;
    r->coefficients = std::move(coefficients);
    r->variance = variance;
    r->standardDeviation = std::sqrt(variance);
    return r;
}

// Y with a discrete parent D (levels u v) and a continuous parent X.
struct Regression : Fixture {
    Regression() {
        addDiscrete(store(), "D", {"u", "v"});
        addCts(store(), "X", {0});
        addCts(store(), "Y", {});
        for (const char* n : {"D", "X", "Y"}) node(n);
        edge("D", "Y");
        edge("X", "Y");
        cts("Y").setParameters(1, record(1.0, {{id("X"), 2.0}}, 4.0));
        cts("Y").setParameters(2, record(-5.0, {{id("X"), 0.5}}, 0.0));
        cts("X").setCurrentValue(3.0);
    }
    // Simulates Y with D at the level and the first draw g; the value and flag appended.
    std::pair<double, bool> drawAt(unsigned level, int g, bool snpIntegers = false) {
        discrete("D").setLevel(level);
        seedRandom(seedForFirstDraw(g));
        cts("Y").simulateValue(snpIntegers);
        const CtsData& data = *cts("Y").getCtsData();
        EXPECT_EQ(cts("Y").getCurrentValue(), data.values.back());
        return {data.values.back(), data.missing[data.missing.size() - 1]};
    }
};

TEST(CtsSimulation, NormalDrawAboutTheRegressionMean) {
    Regression f;
    // D = u: mean 1 + 2 * 3 = 7, standard deviation 2.
    for (int g : {1, 100, 16383, 16384, 30000, 32766}) {
        auto [value, missing] = f.drawAt(1, g);
        EXPECT_FALSE(missing);
        EXPECT_NEAR(value, 7.0 + 2.0 * quantile(g), 1e-9) << "draw " << g;
    }
}

TEST(CtsSimulation, DrawsWithoutAQuantileAreMissing) {
    Regression f;
    for (int g : {0, 32767}) {
        auto [value, missing] = f.drawAt(1, g);
        EXPECT_TRUE(missing) << "draw " << g;
        EXPECT_EQ(value, 0.0);
    }
}

TEST(CtsSimulation, ZeroVarianceGivesTheMeanWithoutADraw) {
    Regression f;
    // D = v: mean -5 + 0.5 * 3 = -3.5, variance 0; the generator is not used.
    const uint32_t seed = seedForFirstDraw(0);
    auto [value, missing] = f.drawAt(2, 0);
    EXPECT_FALSE(missing);
    EXPECT_EQ(value, -3.5);
    testing::GeneratorReplica replica{seed};
    EXPECT_EQ(nextRandom(), replica.next());
}

TEST(CtsSimulation, NonFiniteMeanOrDeviationIsMissing) {
    Regression f;
    f.cts("Y").setParameters(1, record(std::numeric_limits<double>::quiet_NaN(), {{f.id("X"), 2.0}}, 4.0));
    f.cts("Y").setParameters(2, record(1.0, {{f.id("X"), 2.0}}, std::numeric_limits<double>::infinity()));
    for (unsigned level : {1u, 2u}) {
        auto [value, missing] = f.drawAt(level, 5000);
        EXPECT_TRUE(missing);
        EXPECT_EQ(value, 0.0);
    }
}

TEST(CtsSimulation, SnpIntegersClampAndRoundSnpValuesOnly) {
    struct Case { double mean; bool snp; bool integers; double expected; };
    const Case cases[] = {
        {1.4, true, true, 1.0},  {1.5, true, true, 2.0},  {2.7, true, true, 2.0}, {-0.3, true, true, 0.0},
        {1.4, true, false, 1.4}, {2.7, false, true, 2.7},
    };
    for (const Case& c : cases) {
        Fixture f;
        auto data = std::make_unique<CtsData>("s", 2);
        data->isSnp = c.snp;
        f.store().addData(std::move(data));
        f.node("s");
        f.cts("s").setParameters(1, record(c.mean, {}, 0.0));
        f.cts("s").simulateValue(c.integers);
        EXPECT_EQ(f.cts("s").getCtsData()->values.back(), c.expected) << c.mean << " snp " << c.snp;
    }
}

TEST(CtsSimulation, ParametersThatDoNotFitTheParentsAreFatal) {
    Regression f;
    f.discrete("D").setLevel(1);
    // No record for configuration 3 (a third level of D).
    f.discrete("D").getLevelCode("w");
    f.discrete("D").setLevel(3);
    EXPECT_FATAL(f.cts("Y").simulateValue(false),
                 "Problem with simulating data for cts node, Y!\n If it has discrete parents then there may be a rare "
                 "combination that provides no cts distribution to simulate from.\n If you are estimating recall and "
                 "precision then try removing some nodes.");
    f.discrete("D").setLevel(1);
    f.cts("Y").setParameters(1, record(1.0, {}, 1.0));
    EXPECT_FATAL(f.cts("Y").simulateValue(false),
                 "Problem with simulating data for cts node, Y, number of coefficients and parents mismatch!");
    f.cts("Y").setParameters(1, record(1.0, {{f.id("D"), 1.0}}, 1.0));
    EXPECT_FATAL(f.cts("Y").simulateValue(false),
                 "Problem with simulating data for cts node, Y, coefficients do not match parents!");
}

TEST(CtsDefaults, OneRecordPerConfigurationOfTheDiscreteParents) {
    Fixture f;
    f.store().addData(std::make_unique<CtsData>("y", 0));
    f.store().addData(std::make_unique<CtsData>("x", 0));
    f.store().addData(std::make_unique<DiscreteData>("d", 0));
    for (const char* n : {"y", "x", "d"}) f.node(n);
    f.edge("x", "y");
    f.edge("d", "y");
    // The discrete parent comes after the child and has no levels of its own yet.
    f.discrete("d").setSimulationLevels(3);
    f.cts("y").setDefaultParameters();
    const CtsNode& y = f.cts("y");
    ASSERT_EQ(y.describedConfigurations(), 3u);
    EXPECT_EQ(y.findParameters(4), nullptr);
    for (unsigned c = 1; c <= 3; ++c) {
        ASSERT_NE(y.findParameters(c), nullptr);
        const RegressionParameters& r = *y.findParameters(c);
        EXPECT_EQ(r.intercept, 10.0);
        EXPECT_EQ(r.variance, 1.0);
        EXPECT_EQ(r.standardDeviation, 1.0);
        EXPECT_EQ(r.mean, 0.0);
        EXPECT_EQ(r.coefficients, (std::map<unsigned, double>{{f.id("x"), 1.0}}));
    }
}

}  // namespace
}  // namespace tarnwick
