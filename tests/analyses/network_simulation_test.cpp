// The simulation order of a network's nodes, drawing individuals node by
// node with the run's generator, the further individuals that replace
// incomplete ones, and the imposed missing values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "analyses/imposed_missing_data.hpp"
#include "analyses/network_simulation.hpp"
#include "data/all_node_data.hpp"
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

using testing::GeneratorReplica;
using testing::seedForFirstDraw;

// Empty variables n1, n2, ... (discrete ones first), nodes for them, edges between them.
struct Simulated {
    // Variables are numbered in the order they are added, so n1 has number 1 and the tests can
    // name nodes by plain numbers. With discrete = 1 and continuous = 1, node 1 is discrete and
    // node 2 continuous.
    explicit Simulated(unsigned discrete, unsigned continuous = 0) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        testing::quietProcess();
        for (unsigned i = 1; i <= discrete + continuous; ++i) {
            std::string name = std::to_string(i);
            name.insert(name.begin(), 'n');
            if (i <= discrete) context.allNodeData().addData(std::make_unique<DiscreteData>(name, 1));
            else context.allNodeData().addData(std::make_unique<CtsData>(name, 2));
            network.addNode(name);
        }
    }
    void edge(unsigned from, unsigned to) { network.addEdge(from, to); }
    // The casts are to references, so asking for a node of the wrong kind throws std::bad_cast
    // instead of giving a null pointer.
    DiscreteBNLearnNode& discrete(unsigned id) { return dynamic_cast<DiscreteBNLearnNode&>(*network.getNode(id)); }
    CtsBNLearnNode& cts(unsigned id) { return dynamic_cast<CtsBNLearnNode&>(*network.getNode(id)); }
    // A two-level discrete node drawing level 1 when u <= p (with no
    // parents), or, with one parent, when u <= p1 under its level 1 and
    // u <= p2 under its level 2.
    void twoLevels(unsigned id, std::vector<double> firstLevelProbabilities) {
        // The level codes are set by hand because the variables are empty and have no values to
        // take levels from.
        DiscreteData& d = *discrete(id).getDiscreteData();
        d.setLevelCode("one", 1);
        d.setLevelCode("two", 2);
        // Configuration 0 stands for a node without parents, and configurations with parents count
        // from 1. Only level 1 gets a cumulative probability; level 2 takes whatever lies above
        // it.
        if (firstLevelProbabilities.size() == 1) discrete(id).setCumulativeProbabilities(0, {{1, firstLevelProbabilities[0]}});
        else
            for (unsigned p = 1; p <= firstLevelProbabilities.size(); ++p)
                discrete(id).setCumulativeProbabilities(p, {{1, firstLevelProbabilities[p - 1]}});
    }
    // Sets the regression for configuration 1, without coefficients. The standard deviation is
    // stored beside the variance and must be kept in step with it; a variance that is not a number
    // makes it not a number too.
    void regression(unsigned id, double intercept, double variance) {
        auto r = std::make_unique<RegressionParameters>();
        r->intercept = intercept;
        r->variance = variance;
        r->standardDeviation = std::sqrt(variance);
        cts(id).setParameters(1, std::move(r));
    }
    std::vector<unsigned> order() {
        std::vector<unsigned> ids;
        for (Node* n : simulationOrder(network)) ids.push_back(n->nodeId);
        return ids;
    }
    // Declared before the network, which holds a pointer to the store inside it: members are built
    // in this order and destroyed in reverse.
    TaskContext context;
    NetworkBNLearn network;
};

TEST(SimulationOrder, PassesInIdOrderPlaceEveryNodeWhoseParentsArePlaced) {
    struct Case { const char* what; unsigned nodes; std::vector<std::pair<unsigned, unsigned>> edges; std::vector<unsigned> order; };
    const Case cases[] = {
        {"no edges", 3, {}, {1, 2, 3}},
        {"chain in id order, placed in one pass", 3, {{1, 2}, {2, 3}}, {1, 2, 3}},
        // Pass 1 places 4; pass 2 places 3; pass 3 places 1 and then 2.
        {"parents with larger ids wait a pass", 4, {{3, 1}, {1, 2}, {4, 3}}, {4, 3, 1, 2}},
        // Pass 1: 2, 4 (its parent 2 came first), 5; pass 2: 1, 3.
        {"mixed", 5, {{2, 1}, {4, 1}, {2, 4}, {5, 3}, {4, 3}}, {2, 4, 5, 1, 3}},
    };
    for (const Case& c : cases) {
        // The nodes get no distributions, because ordering depends on the edges alone.
        Simulated s(c.nodes);
        for (auto [from, to] : c.edges) s.edge(from, to);
        EXPECT_EQ(s.order(), c.order) << c.what;
    }
}

TEST(SimulationOrder, ALoopIsRejectedBeforeAnyDraw) {
    Simulated s(3);
    s.twoLevels(1, {0.5, 0.5});
    s.twoLevels(2, {0.5, 0.5});
    // Node 3 is outside the loop and could be drawn. It must stay empty as well, which shows that
    // the order is settled for the whole network before the first value.
    s.twoLevels(3, {0.5});
    s.edge(1, 2);
    s.edge(2, 1);
    const uint32_t seed = 12345;
    seedRandom(seed);
    EXPECT_FATAL(simulateIndividuals(s.network, 10, false),
                 "Loop detected in network while trying to simulate network data!\n");
    // A fresh replica gives the first number after seeding. If the run's generator returns the
    // same one, the failed call has used no draw.
    GeneratorReplica replica{seed};
    EXPECT_EQ(nextRandom(), replica.next());
    for (unsigned id : {1u, 2u, 3u}) EXPECT_EQ(s.network.getNode(id)->getNumberOfValues(), 0u);
}

TEST(SimulateIndividuals, NodesDrawInOrderForOneIndividualAtATime) {
    // n2 -> n1: n2 is level 1 when u <= 0.5; n1 is level 1 when u <= 0.9
    // under n2 = 1 and when u <= 0.1 under n2 = 2. n3 has no parents (level 1
    // when u <= 0.3). The first pass places n2 and n3, the second n1.
    Simulated s(3);
    s.twoLevels(1, {0.9, 0.1});
    s.twoLevels(2, {0.5});
    s.twoLevels(3, {0.3});
    s.edge(2, 1);
    const uint32_t seed = 2024;
    seedRandom(seed);
    std::shared_ptr<const BitVector> excluded = simulateIndividuals(s.network, 50, false);
    EXPECT_EQ(excluded->size(), 50u);
    // Discrete nodes with usable distributions give a value at each draw, so no individual is
    // incomplete and none is added to the 50.
    EXPECT_FALSE(excluded->any());

    GeneratorReplica replica{seed};
    for (size_t i = 0; i < 50; ++i) {
        // The generator gives integers from 0 to 32767, so u runs from 0 to 1 with both ends
        // included. The division and the <= must match the simulation exactly, or a draw on the
        // boundary would give another level.
        auto level = [&](double p) { return replica.next() / 32767.0 <= p ? 1u : 2u; };
        // The three calls have to stay in simulation order, n2, n3, n1, because each takes the
        // next number of one shared stream. Swapping them would give the nodes each other's draws.
        const unsigned n2 = level(0.5);
        const unsigned n3 = level(0.3);
        const unsigned n1 = level(n2 == 1 ? 0.9 : 0.1);
        ASSERT_EQ(s.discrete(2).getDiscreteData()->values[i], n2) << "individual " << i + 1;
        ASSERT_EQ(s.discrete(1).getDiscreteData()->values[i], n1) << "individual " << i + 1;
        ASSERT_EQ(s.discrete(3).getDiscreteData()->values[i], n3) << "individual " << i + 1;
    }
}

TEST(SimulateIndividuals, IncompleteIndividualsAreReplacedByFurtherOnes) {
    // A continuous node misses its value when the draw is 0 or 32767. With a
    // first draw of 0, individual 1 is incomplete; one further individual
    // makes three complete ones.
    Simulated s(0, 1);
    s.regression(1, 5.0, 1.0);
    // Searches for a seed whose first draw is 0, the value that leaves individual 1 without a
    // value.
    const uint32_t seed = seedForFirstDraw(0);
    GeneratorReplica replica{seed};
    replica.next();
    const int second = replica.next(), third = replica.next(), fourth = replica.next();
    // The test relies on the next three draws being usable. Another 0 or 32767 among them would
    // need a second further individual and change the counts below.
    ASSERT_TRUE(second != 0 && second != 32767 && third != 0 && third != 32767 && fourth != 0 && fourth != 32767);
    seedRandom(seed);
    SimulationCounts counts;
    std::shared_ptr<const BitVector> excluded = simulateIndividuals(s.network, 3, false, &counts);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.complete, 3u);
    // Incomplete individuals stay in the data and are only marked: 3 requested and 1 added give 4
    // values and 4 bits, with bit 0 set for individual 1.
    ASSERT_EQ(excluded->size(), 4u);
    EXPECT_TRUE((*excluded)[0]);
    EXPECT_EQ(excluded->count(), 1u);
    EXPECT_EQ(s.cts(1).getNumberOfValues(), 4u);
}

TEST(SimulateIndividuals, FurtherIndividualsStopAfter99999) {
    // A variance that is not a number: no value can be simulated.
    Simulated s(1, 1);
    // The discrete node can be drawn every time, so each individual is incomplete through node 2
    // alone.
    s.twoLevels(1, {0.5});
    s.regression(2, 0.0, std::numeric_limits<double>::quiet_NaN());
    SimulationCounts counts;
    std::shared_ptr<const BitVector> excluded = simulateIndividuals(s.network, 5, false, &counts);
    EXPECT_EQ(counts.added, 99999u);
    EXPECT_EQ(counts.complete, 0u);
    // 5 requested plus 99999 added. All of them are excluded, and the discrete node still holds a
    // value for each.
    EXPECT_EQ(excluded->size(), 100004u);
    EXPECT_EQ(excluded->count(), 100004u);
    EXPECT_EQ(s.discrete(1).getNumberOfValues(), 100004u);
}

TEST(SimulateIndividuals, AFactorIsDrawnAsOneVariableWhoseIndicatorsAreZeroOrOne) {
    // F with levels p (reference), q (the main indicator) and r (indicator
    // "F r"): the indicators' means 0.5 and 0.3 make q and r that likely and
    // p the rest, 0.2. Y = 10 + F + 2 "F r" exactly (variance 0).
    testing::quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    auto main = std::make_unique<CtsData>("F", 1);
    main->isFactor = true;
    main->factorName = "F";
    main->factorLevelName = "q";
    // Code 0 is the reference level p, which has no indicator of its own: it is the case where
    // both F and "F r" are 0.
    main->factorLevelNames = {{0, "p"}, {1, "q"}, {2, "r"}};
    store.addData(std::move(main));
    auto level = std::make_unique<CtsData>("F r", 1);
    level->isFactorLevel = true;
    level->factorName = "F";
    level->factorLevelName = "r";
    store.addData(std::move(level));
    store.addFactorGroup("F", {"F r"});
    store.addData(std::make_unique<CtsData>("Y", 2));
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    // Adding F also brings in the node of its level variable, number 2, which is used below
    // without being added by name.
    network.addNode("F");
    network.addNode("Y");
    // F is number 1 and Y number 3, since "F r" was added between them. Y's regression below has a
    // coefficient for each of the two indicators.
    network.addEdge(1, 3);
    auto record = [](double intercept, std::map<unsigned, double> coefficients) {
        auto r = std::make_unique<RegressionParameters>();
        r->intercept = intercept;
        r->coefficients = std::move(coefficients);
        // An indicator with mean p has variance p(1 - p): 0.25 for 0.5 and 0.21 for 0.3. The
        // intercept 10 marks the record of Y, which gets variance 0 so that its value is exact.
        r->variance = intercept == 10 ? 0 : intercept * (1 - intercept);
        r->standardDeviation = std::sqrt(r->variance);
        return r;
    };
    network.getNode(1)->setParameters(1, record(0.5, {}));
    network.getNode(2)->setParameters(1, record(0.3, {}));
    network.getNode(3)->setParameters(1, record(10, {{1, 1.0}, {2, 2.0}}));
    const uint32_t seed = 77;
    seedRandom(seed);
    simulateIndividuals(network, 200, false);

    GeneratorReplica replica{seed};
    std::map<double, int> seen;
    for (size_t i = 0; i < 200; ++i) {
        // Advancing the replica once per individual also checks that neither "F r" nor Y, with its
        // variance of 0, uses a draw. An extra one would shift every later individual.
        const double u = replica.next() / 32767.0;   // one draw per individual: the factor's
        const double f = network.getNode(1)->getCtsData()->values[i];
        const double r = network.getNode(2)->getCtsData()->values[i];
        ASSERT_EQ(network.getNode(3)->getCtsData()->values[i], 10 + f + 2 * r);
        // The cut points are 0.2 and 0.2 + 0.5 = 0.7. Draws almost on them are left out, since
        // rounding in the sums could put them on either side.
        if (std::fabs(u - 0.2) < 1e-9 || std::fabs(u - 0.7) < 1e-9) continue;
        // For example, u = 0.1 gives p (F 0, "F r" 0, Y 10), u = 0.6 gives q (1, 0, 11) and u =
        // 0.9 gives r (0, 1, 12).
        const double expectedF = u > 0.2 && u <= 0.7 ? 1 : 0, expectedR = u > 0.7 ? 1 : 0;
        ASSERT_EQ(f, expectedF) << "individual " << i + 1 << " u " << u;
        ASSERT_EQ(r, expectedR) << "individual " << i + 1 << " u " << u;
        ++seen[f + 2 * r];
    }
    // The keys 0, 1 and 2 stand for p, q and r. All three must have occurred, or the loop would
    // have left a level untested.
    EXPECT_EQ(seen.size(), 3u);
}

// ---- imposed missing data ----

struct MissingFixture {
    MissingFixture() {
        testing::quietProcess();
        for (const char* name : {"a", "b", "x"}) {
            auto d = std::make_unique<CtsData>(name, 1);
            // Each variable has 100 individuals with the values 0 to 99. Only x has a missing one,
            // at index 4, which is individual 5.
            for (int i = 0; i < 100; ++i) d->addValue(i, name == std::string("x") && i == 4);
            store.addData(std::move(d));
        }
    }
    const BitVector& missing(const std::string& name) { return store.getDataByName(name)->missing; }
    std::vector<size_t> flagged(const std::string& name) {
        // Positions are reported counting from 1, as individuals are, while the bits count from 0.
        std::vector<size_t> individuals;
        for (size_t i = 0; i < missing(name).size(); ++i)
            if (missing(name)[i]) individuals.push_back(i + 1);
        return individuals;
    }
    AllNodeData store;
};

TEST(ImposedMissingData, FirstAndLastCountsKeepValuesAlreadyMissing) {
    MissingFixture f;
    ImposedMissingData m;
    m.last["x"] = 10;
    m.first["x"] = 2;
    // A count above the 100 individuals must be cut to the length of the data and not write past
    // its end.
    m.first["b"] = 500;   // more than there are: all
    imposeMissingData(f.store, m);
    std::vector<size_t> expected = {1, 2, 5};   // 5 was missing already
    // The last 10 of 100 are individuals 91 to 100.
    for (size_t i = 91; i <= 100; ++i) expected.push_back(i);
    EXPECT_EQ(f.flagged("x"), expected);
    EXPECT_EQ(f.missing("b").count(), 100u);
    EXPECT_EQ(f.missing("a").count(), 0u);
}

TEST(ImposedMissingData, ProbabilityFlagsWhereTheDrawIsBelowPTimes32768) {
    struct Case { double p; int firstDraw; };
    // p = 0 flags nothing even on a draw of 0; p = 1 flags everything even on 32767.
    for (const Case& c : {Case{0.0, 0}, Case{1.0, 32767}, Case{0.25, 8191}, Case{0.25, 8192}}) {
        MissingFixture f;
        ImposedMissingData m;
        // b is entered before a on purpose of order: the draws must follow the names, not the
        // order of entry.
        m.probability["b"] = c.p;
        m.probability["a"] = c.p;
        const uint32_t seed = seedForFirstDraw(c.firstDraw);
        seedRandom(seed);
        imposeMissingData(f.store, m);
        // One draw per individual, variable a (name order) before b.
        GeneratorReplica replica{seed};
        for (const char* name : {"a", "b"}) {
            for (size_t i = 0; i < 100; ++i)
                ASSERT_EQ(f.missing(name)[i], replica.next() < c.p * 32768) << name << " " << i + 1 << " p " << c.p;
        }
        if (c.p == 0) {
            EXPECT_EQ(f.missing("a").count(), 0u);
        }
        if (c.p == 1) {
            EXPECT_EQ(f.missing("b").count(), 100u);
        }
    }
}

TEST(ImposedMissingData, UnknownVariableIsFatal) {
    MissingFixture f;
    ImposedMissingData m;
    m.probability["zz"] = 0.5;
    EXPECT_FATAL(imposeMissingData(f.store, m), "Attempt to get node data \"zz\", but no such data exists!");
}

// ---- the simulation plan against node-by-node simulation ----

// A random mixed network: discrete nodes of 2 to 4 levels (some with
// distributions from counts, with parent configurations never seen, some
// given, not normalised or not a number) and continuous nodes (SNPs among
// them, variances of 0 or not a number) with discrete and continuous parents.
struct RandomNetwork {
    explicit RandomNetwork(unsigned seed) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        testing::quietProcess();
        // The network is built from a generator of its own, so the same seed gives the same
        // network twice and building it leaves the run's generator alone.
        std::mt19937 rng(seed);
        AllNodeData& store = context.allNodeData();
        const unsigned n = 14;
        for (unsigned v = 1; v <= n; ++v) {
            std::string name = std::to_string(v);
            name.insert(name.begin(), 'v');
            // Numbers divisible by 3 (3, 6, 9, 12) are continuous and the other ten discrete. Of
            // the continuous ones, 6 and 12 are SNPs.
            if (v % 3 != 0) {
                auto d = std::make_unique<DiscreteData>(name, 1);
                const unsigned levels = 2 + rng() % 3;
                for (unsigned l = 1; l <= levels; ++l) d->setLevelCode(std::to_string(l), l);
                store.addData(std::move(d));
            } else {
                auto c = std::make_unique<CtsData>(name, 2);
                c->isSnp = v % 2 == 0;
                store.addData(std::move(c));
            }
            network.addNode(name);
        }
        for (unsigned v = 2; v <= n; ++v)
            for (unsigned k = 0; k < rng() % 4; ++k) {
                // A parent always has a smaller number than its child, so the network cannot
                // contain a loop.
                const unsigned parent = 1 + rng() % (v - 1);
                // Discrete nodes take discrete parents only.
                if (v % 3 != 0 && parent % 3 == 0) continue;
                network.addEdge(parent, v);
            }
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        for (auto& [id, node] : network.nodes) {
            unsigned configurations = 1;
            for (auto& [pid, parent] : node->parents) configurations *= parent->getNumberOfLevels();
            // The range is just 0 for a node without parents and 1 to the number of configurations
            // otherwise, as setCounts and setCumulativeProbabilities expect.
            const unsigned first = node->parents.empty() ? 0 : 1, last = node->parents.empty() ? 0 : configurations;
            if (id % 3 != 0) {
                const unsigned r = node->getNumberOfLevels();
                if (id % 2 == 0) {
                    // Counts for some configurations only.
                    CountsByConfiguration counts, parentCounts;
                    for (unsigned p = first; p <= last; ++p) {
                        // Leaves out about a third of the configurations, which then have neither
                        // counts nor a total: the case of parent values never seen in the data.
                        if (rng() % 3 == 0) continue;
                        for (unsigned l = 1; l <= r; ++l) {
                            const unsigned m = rng() % 5;
                            if (m == 0) continue;
                            // Levels vary fastest in the key: with r = 3, level 1 under
                            // configuration 2 has key 1 + 3 * 1 = 4. Without parents the key is
                            // the level itself.
                            counts[p == 0 ? l : l + r * (p - 1)] = m;
                            // The total per configuration must equal the sum of its level counts,
                            // so it grows in the same step.
                            parentCounts[p] += m;
                        }
                    }
                    node->setCounts(counts, parentCounts);
                } else {
                    for (unsigned p = first; p <= last; ++p) {
                        std::map<unsigned, double> cumulative;
                        double running = 0;
                        // The last level gets no entry. With 4 levels the running sum can approach
                        // 1.8, so some distributions pass 1 early and leave the later levels out
                        // of reach.
                        for (unsigned l = 1; l < r; ++l) cumulative[l] = running += uniform(rng) * 0.6;
                        if (p == 2) cumulative[1] = std::numeric_limits<double>::quiet_NaN();
                        node->setCumulativeProbabilities(p, cumulative);
                    }
                }
            } else {
                // Regressions count configurations from 1 even without parents, unlike the
                // discrete distributions above.
                for (unsigned c = 1; c <= configurations; ++c) {
                    auto r = std::make_unique<RegressionParameters>();
                    r->intercept = uniform(rng) * 2;
                    for (auto& [pid, parent] : node->parents)
                        if (!parent->isDiscrete) r->coefficients[pid] = uniform(rng) - 0.5;
                    // Configuration 2 gives exact values and configuration 3 gives none, so
                    // networks that reach it produce incomplete individuals and further ones to
                    // replace them.
                    r->variance = c == 2 ? 0.0 : c == 3 ? std::numeric_limits<double>::quiet_NaN() : uniform(rng);
                    r->standardDeviation = std::sqrt(r->variance);
                    node->setParameters(c, std::move(r));
                }
            }
        }
    }
    TaskContext context;
    NetworkBNLearn network;
};

TEST(SimulationPlan, DrawsExactlyWhatNodeByNodeSimulationDraws) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        for (bool snpIntegers : {false, true}) {
            // Two separate networks with equal contents, because simulating appends to the data
            // and changes the nodes' current values.
            RandomNetwork planned(seed), byNode(seed);
            seedRandom(99 + seed);
            SimulationCounts counts;
            simulateIndividuals(planned.network, 400, snpIntegers, &counts);
            // The second run has no replacement step of its own, so it must simulate the further
            // individuals of the first run too.
            const unsigned total = counts.requested + counts.added;

            seedRandom(99 + seed);
            const std::vector<Node*> order = simulationOrder(byNode.network);
            // Individuals form the outer loop and nodes the inner one, the same order in which the
            // planned run has to take its draws.
            for (unsigned i = 0; i < total; ++i)
                for (Node* node : order) node->simulateValue(snpIntegers);

            for (auto& [id, node] : planned.network.nodes) {
                const Node& other = *byNode.network.getNode(id);
                ASSERT_EQ(node->getNumberOfValues(), total) << "seed " << seed << " node " << id;
                EXPECT_TRUE(node->getData()->missing == other.getData()->missing) << "seed " << seed << " node " << id;
                if (node->isDiscrete) {
                    for (unsigned i = 0; i < total; ++i)
                        ASSERT_EQ(node->getDiscreteData()->values[i], other.getDiscreteData()->values[i])
                            << "seed " << seed << " node " << id << " individual " << i;
                    // The node's current level must match as well as the stored data, so the
                    // planned run has to leave each node as its last individual would.
                    EXPECT_EQ(node->getLevel(), other.getLevel());
                } else {
                    // Whole vectors are compared, entries flagged missing included. A stored NaN
                    // would fail here, as it is not equal to itself.
                    EXPECT_EQ(node->getCtsData()->values, other.getCtsData()->values) << "seed " << seed << " node " << id;
                    EXPECT_EQ(node->getCurrentValue(), other.getCurrentValue());
                }
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick
