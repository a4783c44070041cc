// The impute and scan positions of nodes, the imputed flags and the random
// fill: what imputation reads and writes through the node interface.

#include <gtest/gtest.h>

#include <cmath>

#include "data/data.hpp"
#include "frame/random.hpp"
#include "nodes/cts_node.hpp"
#include "nodes/discrete_node.hpp"

namespace tarnwick {
namespace {

struct ImputeIteration : ::testing::Test {
    ImputeIteration() : d("d", 1), x("x", 1), dNode("d", &d), xNode("x", &x) {
        for (const char* l : {"a", "NA", "b", "NA", "a"}) d.addValue(l, std::string(l) == "NA");
        for (double v : {2.0, 4.0, double(NAN), 8.0, double(NAN)}) x.addValue(v, std::isnan(v));
    }
    DiscreteData d;
    CtsData x;
    DiscreteNode dNode;
    CtsNode xNode;
};

TEST_F(ImputeIteration, ImputeAndScanPositionsMoveApart) {
    dNode.startImputeIteration();
    dNode.startScanIteration();
    dNode.nextImputeIteration();                             // individual 2
    for (int k = 0; k < 2; ++k) dNode.nextScanIteration();   // individual 3
    EXPECT_TRUE(dNode.isImputeValueMissing());
    EXPECT_FALSE(dNode.isScanValueMissing());
    EXPECT_EQ(dNode.getScanLevel(), 2u);   // "b"
    xNode.startImputeIteration();
    xNode.startScanIteration();
    xNode.nextScanIteration();
    EXPECT_FALSE(xNode.isImputeValueMissing());
    EXPECT_EQ(xNode.getImputeValue(), 2.0);
    EXPECT_EQ(xNode.getScanValue(), 4.0);
}

TEST_F(ImputeIteration, ImputedValuesLoseTheirMissingFlagWhenAcceptedOrAtOnce) {
    dNode.resetImputedFlags();
    xNode.resetImputedFlags();
    ASSERT_EQ(d.imputed.size(), 5u);
    dNode.startImputeIteration();
    xNode.startImputeIteration();
    dNode.nextImputeIteration();
    xNode.nextImputeIteration();
    xNode.nextImputeIteration();
    dNode.setImputeLevel(2, false);   // individual 2 keeps its flag until accepted
    xNode.setImputeValue(6.5, true);  // individual 3 loses it at once
    EXPECT_EQ(d.values[1], 2u);
    EXPECT_TRUE(d.missing[1]);
    EXPECT_TRUE(d.imputed[1]);
    EXPECT_EQ(x.values[2], 6.5);
    EXPECT_FALSE(x.missing[2]);
    dNode.acceptImputedValues();
    xNode.acceptImputedValues();
    EXPECT_FALSE(d.missing[1]);
    EXPECT_TRUE(d.missing[3]);   // never imputed
    EXPECT_TRUE(x.missing[4]);
    // A reset clears the flags, so the next pass's accept leaves earlier values alone.
    d.missing.set(1, true);
    dNode.resetImputedFlags();
    dNode.acceptImputedValues();
    EXPECT_TRUE(d.missing[1]);
}

TEST_F(ImputeIteration, RandomFillDrawsObservedValuesOnly) {
    seedRandom(11);
    dNode.imputeMissingRandomly();
    xNode.imputeMissingRandomly();
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_FALSE(d.missing[i]);
        EXPECT_FALSE(x.missing[i]);
        EXPECT_TRUE(d.values[i] == 1 || d.values[i] == 2);
        EXPECT_TRUE(x.values[i] == 2.0 || x.values[i] == 4.0 || x.values[i] == 8.0) << x.values[i];
    }
}

TEST_F(ImputeIteration, StandardDeviationOfTheObservedValues) {
    // 2, 4, 8: mean 14/3, squares 56/3, over n - 1 = 2.
    EXPECT_DOUBLE_EQ(xNode.calculateStandardDeviation(), std::sqrt(28.0 / 3.0));
    EXPECT_DOUBLE_EQ(xNode.getStandardDeviation(), std::sqrt(28.0 / 3.0));
}

}  // namespace
}  // namespace tarnwick
