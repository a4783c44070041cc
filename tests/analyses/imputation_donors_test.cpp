// The donor search of imputation on small hand-made cases: a network over
// the data, a "fitted" copy over copies of the variables with the edges the
// case needs, and the distances worked out by hand. Individual 1 is imputed.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "analyses/imputation_donors.hpp"
#include "frame/random.hpp"
#include "network/network_test_store.hpp"

namespace tarnwick {
namespace {

using testing::TestStore;
using Edges = std::vector<std::pair<std::string, std::string>>;

// The network over `names` and its copy over "T-<name>" (whose variables
// the fill makes too), with the copy's edges given by name pairs.
struct Case {
    // With `rescoreWhenRead` the copy is left unscored after its edges are
    // set, as a search leaves it, and the donor search rescores what it reads.
    Case(const std::function<void(TestStore&)>& fill, const std::vector<std::string>& names, const Edges& edges,
         bool rescoreWhenRead = false) {
        fill(t);
        network = t.networkOf(names);
        std::vector<std::string> copyNames;
        for (const std::string& n : names) copyNames.push_back("T-" + n);
        copy = t.networkOf(copyNames);
        network->setEdgeTypes({});
        copy->setEdgeTypes({});
        for (const auto& [from, to] : edges) copy->addEdgeByName("T-" + from, "T-" + to);
        AllNodeData& store = t.store();
        ids.toCopy.assign(store.size() + 1, 0);
        ids.toNetwork.assign(store.size() + 1, 0);
        for (const auto& [id, node] : network->nodes) {
            const unsigned c = store.getDataNumber("T-" + node->getName());
            ids.toCopy[id] = c;
            ids.toNetwork[c] = id;
        }
        network->buildExcludedIndividuals();
        copy->buildExcludedIndividuals();
        if (!rescoreWhenRead) copy->calculateScore();   // fits the copy's regressions
        for (auto& [id, node] : network->nodes) {
            node->startImputeIteration();
            node->calculateStandardDeviation();
        }
        donors = std::make_unique<DonorSearch>(*network, *copy, ids, rescoreWhenRead);
        donors->refreshStructure();
    }
    void prepare(const std::vector<std::string>& missingNames) {
        std::vector<unsigned> missing;
        for (const std::string& n : missingNames) missing.push_back(t.store().getDataNumber(n));
        donors->prepare(missing);
    }
    // Imputes individual 1; returns the number of values left unfilled.
    unsigned impute(const std::vector<std::string>& missingNames, bool relaxed = false) {
        prepare(missingNames);
        return donors->search(relaxed, false);
    }
    unsigned level(const std::string& name) { return static_cast<DiscreteData*>(t.store().getDataByName(name))->values[0]; }
    double value(const std::string& name) { return static_cast<CtsData*>(t.store().getDataByName(name))->values[0]; }

    TestStore t;
    std::unique_ptr<NetworkBNLearn> network, copy;
    ImputationIdMap ids;
    std::unique_ptr<DonorSearch> donors;
};

// m with neighbours n1 (its parent in the copy) and n2 (its child); s apart.
// Individual 1 has n1 = x, n2 = y. Levels of m are coded p = 1, q = 2, r = 3.
std::function<void(TestStore&)> discreteCase(std::vector<std::string> m, std::vector<std::string> n1,
                                             std::vector<std::string> n2) {
    return [=](TestStore& t) {
        t.discrete("m", 1, m);
        t.discrete("n1", 1, n1);
        t.discrete("n2", 1, n2);
        t.discrete("s", 1, {"u", "u", "u", "u", "v"});
        for (const char* n : {"m", "n1", "n2", "s"})
            t.discrete(std::string("T-") + n, 1, {"a", "b", "a", "b", "a"});
    };
}
const std::vector<std::string> kDiscreteNames{"m", "n1", "n2", "s"};
const Edges kDiscreteEdges{{"n1", "m"}, {"m", "n2"}};

TEST(DonorSearch, TheNearestDonorOnTheNeighboursFillsTheGroup) {
    // Distances from individual 1 (x, y): 2 -> 0 (p), 3 -> 1 (q), 4 -> 2 (r); 5 has no m.
    Case c(discreteCase({"NA", "p", "q", "r", "NA"}, {"x", "x", "x", "z", "x"}, {"y", "y", "z", "z", "y"}),
           kDiscreteNames, kDiscreteEdges);
    EXPECT_EQ(c.impute({"m"}), 0u);
    EXPECT_EQ(c.level("m"), 1u);
    // Written with the missing flag kept (pass 1) and the imputed flag set.
    EXPECT_TRUE(c.t.store().getDataByName("m")->missing[0]);
}

TEST(DonorSearch, DonorsAtEqualDistanceAreChosenAtRandom) {
    // 2 (p) and 3 (q) are both at distance 0; 4 (r) at 2 never wins.
    std::set<unsigned> chosen;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        Case c(discreteCase({"NA", "p", "q", "r", "NA"}, {"x", "x", "x", "z", "x"}, {"y", "y", "y", "z", "y"}),
               kDiscreteNames, kDiscreteEdges);
        seedRandom(seed * 1000003u);
        c.impute({"m"});
        chosen.insert(c.level("m"));
    }
    EXPECT_EQ(chosen, (std::set<unsigned>{1, 2}));
}

TEST(DonorSearch, AGroupWithoutDonorIsCountedUnfilled) {
    Case c(discreteCase({"NA", "p", "NA", "NA", "NA"}, {"x", "x", "x", "z", "x"}, {"y", "NA", "y", "z", "y"}),
           kDiscreteNames, kDiscreteEdges);
    // Individual 2 has m but not n2, a neighbour: not eligible.
    EXPECT_EQ(c.impute({"m"}), 1u);
    EXPECT_EQ(c.level("m"), 0u);
}

TEST(DonorSearch, NonMissingEdgeFraction) {
    Case c(discreteCase({"NA", "p", "q", "r", "NA"}, {"x", "x", "x", "z", "x"}, {"y", "y", "z", "z", "y"}),
           kDiscreteNames, kDiscreteEdges);
    // Edges n1 -> m and m -> n2, s in no edge: (o + t) / (e + s).
    c.prepare({"m"});
    EXPECT_DOUBLE_EQ(c.donors->nonMissingEdgeFraction(), (0.0 + 1) / (2 + 1));
    c.prepare({"s"});
    EXPECT_DOUBLE_EQ(c.donors->nonMissingEdgeFraction(), (2.0 + 0) / (2 + 1));
    c.prepare({"n1"});
    EXPECT_DOUBLE_EQ(c.donors->nonMissingEdgeFraction(), (1.0 + 1) / (2 + 1));
}

// g is missing for individual 1; in the copy g -> x <- j with x = g + 10 j
// exactly. Donor 2 matches x once j's term is taken off (11 - 10 = 1);
// donor 3 is closest on x itself (1.5 against 1).
std::function<void(TestStore&)> regressionCase() {
    return [](TestStore& t) {
        t.cts("g", 1, {NAN, 7, 9, 3});
        t.cts("j", 1, {0, 1, 5, 2});
        t.cts("x", 1, {1, 11, 1.5, 30});
        t.cts("T-g", 1, {0, 1, 0, 2, 1});
        t.cts("T-j", 1, {0, 0, 1, 1, 2});
        t.cts("T-x", 1, {0, 1, 10, 12, 21});
    };
}

TEST(DonorSearch, AContinuousChildOfTheGroupComparesWhatTheGroupExplains) {
    Case c(regressionCase(), {"g", "j", "x"}, {{"g", "x"}, {"j", "x"}});
    EXPECT_EQ(c.impute({"g"}), 0u);
    EXPECT_EQ(c.value("g"), 7.0);
}

TEST(DonorSearch, ARegressionReadIsFittedToTheCopysCurrentData) {
    Case c(regressionCase(), {"g", "j", "x"}, {{"g", "x"}, {"j", "x"}}, true);
    EXPECT_EQ(c.impute({"g"}), 0u);
    EXPECT_EQ(c.value("g"), 7.0);
    // A new training sample in the copy, x = g there: j's coefficient is 0,
    // so x less the intercept is compared (1 against 11, 1.5 and 30). A
    // regression kept from the fit before would choose donor 2 again.
    auto& x = static_cast<CtsData&>(*c.t.store().getDataByName("T-x"));
    x.values = static_cast<CtsData&>(*c.t.store().getDataByName("T-g")).values;
    c.donors->refreshStructure();
    EXPECT_EQ(c.impute({"g"}), 0u);
    EXPECT_EQ(c.value("g"), 9.0);
}

TEST(DonorSearch, TheRelaxedPassLeavesTheFurtherParentsOut) {
    // x less the intercept only: 1 against 11, 1.5 and 30: donor 3.
    Case c(regressionCase(), {"g", "j", "x"}, {{"g", "x"}, {"j", "x"}});
    EXPECT_EQ(c.impute({"g"}, true), 0u);
    EXPECT_EQ(c.value("g"), 9.0);
}

TEST(DonorSearch, AParentOfTheGroupComparesPlainly) {
    // x -> g: the plain standardized difference on x: donor 3 (1.5).
    Case c(regressionCase(), {"g", "j", "x"}, {{"x", "g"}, {"j", "x"}});
    EXPECT_EQ(c.impute({"g"}), 0u);
    EXPECT_EQ(c.value("g"), 9.0);
}

// The regression case with a discrete parent k of x besides g and j (the
// copy's x is fitted exactly per level of k).
std::function<void(TestStore&)> discreteParentCase(std::vector<std::string> k) {
    return [=](TestStore& t) {
        t.cts("g", 1, {NAN, 7, 9, 3});
        t.cts("j", 1, {0, 1, 5, 2});
        t.cts("x", 1, {1, 11, 1.5, 30});
        t.discrete("k", 1, k);
        t.cts("T-g", 1, {0, 1, 0, 2, 1, 3});
        t.cts("T-j", 1, {0, 0, 1, 1, 2, 2});
        t.cts("T-x", 1, {0, 1, 10, 12, 21, 35});
        t.discrete("T-k", 1, {"u", "v", "u", "v", "u", "v"});
    };
}

TEST(DonorSearch, ADiscreteFurtherParentDecidesTheRegressionCase) {
    const std::vector<std::string> names{"g", "j", "x", "k"};
    const Edges edges{{"g", "x"}, {"j", "x"}, {"k", "x"}};
    {
        // k missing for individual 1 too: x's configuration is unknown, so
        // x is compared plainly (1 against 11, 1.5 and 30): donor 3 for g,
        // and for k (a discrete parent of x, so plainly as well).
        Case c(discreteParentCase({"NA", "u", "v", "u"}), names, edges);
        EXPECT_EQ(c.impute({"g", "k"}), 0u);
        EXPECT_EQ(c.value("g"), 9.0);
        EXPECT_EQ(c.level("k"), 2u);
    }
    {
        // k known for individual 1: a donor without k cannot be compared,
        // so only donor 4 is eligible.
        Case c(discreteParentCase({"u", "NA", "NA", "v"}), names, edges);
        EXPECT_EQ(c.impute({"g"}), 0u);
        EXPECT_EQ(c.value("g"), 3.0);
    }
}

TEST(DonorSearch, AFactorIsImputedWholeFromOneDonor) {
    // Factor f (levels a reference, b, c) missing for individual 1; its
    // indicators are one group. Its child n decides: donor 3 matches.
    auto fill = [](TestStore& t) {
        auto indicator = [&](const std::string& name, std::vector<double> v, bool main) {
            auto d = std::make_unique<CtsData>(name, 1);
            d->isFactor = main;
            d->isFactorLevel = !main;
            d->factorName = "f";
            for (double x : v) d->addValue(x, std::isnan(x));
            t.store().addData(std::move(d));
        };
        indicator("f", {NAN, 1, 0, 0}, true);
        indicator("f c", {NAN, 0, 1, 0}, false);
        t.store().addFactorGroup("f", {"f c"});
        t.discrete("n", 1, {"u", "v", "u", "v"});
        indicator("T-f", {0, 1, 0, 0}, true);
        indicator("T-f c", {0, 0, 1, 0}, false);
        t.store().addFactorGroup("T-f", {"T-f c"});
        t.discrete("T-n", 1, {"u", "v", "u", "v"});
    };
    Case c(fill, {"f", "n"}, {{"f", "n"}});   // brings f c -> n along
    EXPECT_EQ(c.impute({"f", "f c"}), 0u);
    EXPECT_EQ(c.value("f"), 0.0);
    EXPECT_EQ(c.value("f c"), 1.0);
}

}  // namespace
}  // namespace tarnwick
