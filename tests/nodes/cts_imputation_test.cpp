// The imputation support of continuous nodes, against hand arithmetic: X's
// value less the intercept and the subtracted parents' terms of the
// regression of X's discrete-parent configuration, and its spread.

#include <gtest/gtest.h>

#include <cmath>

#include "data/data.hpp"
#include "frame/bit_vector.hpp"
#include "nodes/cts_node.hpp"
#include "nodes/discrete_node.hpp"
#include "support/fatal_check.hpp"

namespace tarnwick {
namespace {

// X with a discrete parent D (levels 1 and 2) and continuous parents J and
// G; regressions per level of D:
//   D = 1: X = 1 + 2 J + 3 G        D = 2: X = -1 + 0.5 J + 4 G
struct CtsImputation : ::testing::Test {
    CtsImputation() : d("D", 1), j("J", 1), g("G", 1), x("X", 1), dNode("D", &d), jNode("J", &j), xNode("X", &x) {
        const unsigned levels[] = {1, 2, 1, 2};
        const double js[] = {1.0, 2.0, 3.0, 0.5}, gs[] = {2.0, 1.0, 0.0, 1.0}, xs[] = {10, 5, 8, 1};
        d.setLevelCode("a", 1);
        d.setLevelCode("b", 2);
        for (int k = 0; k < 4; ++k) {
            d.addCode(levels[k], false);
            j.addValue(js[k], false);
            g.addValue(gs[k], false);
            x.addValue(xs[k], false);
        }
        one.intercept = 1;
        one.coefficients = {{3, 2.0}, {4, 3.0}};
        two.intercept = -1;
        two.coefficients = {{3, 0.5}, {4, 4.0}};
        parameters = {{1, &one}, {2, &two}};
        regression.parameters = &parameters;
        regression.discreteParents = {&dNode};
        regression.subtractedParents = {{&jNode, 3}};
        excluded.set(3, true);
        xNode.excludedIndividuals = &excluded;
        for (Node* n : {static_cast<Node*>(&dNode), static_cast<Node*>(&jNode), static_cast<Node*>(&xNode)}) {
            n->startImputeIteration();
            n->startScanIteration();
        }
    }
    void moveTo(int impute, int scan) {
        for (Node* n : {static_cast<Node*>(&dNode), static_cast<Node*>(&jNode), static_cast<Node*>(&xNode)}) {
            for (int k = 0; k < impute; ++k) n->nextImputeIteration();
            for (int k = 0; k < scan; ++k) n->nextScanIteration();
        }
    }

    DiscreteData d;
    CtsData j, g, x;
    DiscreteNode dNode;
    CtsNode jNode, xNode;
    RegressionParameters one, two;
    std::map<unsigned, RegressionParameters*> parameters;
    ImputationRegression regression;
    BitVector excluded{4, false};
};

TEST_F(CtsImputation, AdjustmentAtTheImputeAndScanPositions) {
    moveTo(1, 2);
    // Individual 2 (D = 2): 5 - (-1) - 0.5 * 2 = 5; individual 3 (D = 1): 8 - 1 - 2 * 3 = 1.
    EXPECT_DOUBLE_EQ(xNode.imputationAdjustment(regression, ImputationPosition::impute), 5.0);
    EXPECT_DOUBLE_EQ(xNode.imputationAdjustment(regression, ImputationPosition::scan), 1.0);
    // Without subtracted parents only the intercept comes off.
    regression.subtractedParents.clear();
    EXPECT_DOUBLE_EQ(xNode.imputationAdjustment(regression, ImputationPosition::impute), 6.0);
    EXPECT_DOUBLE_EQ(xNode.imputationAdjustment(regression, ImputationPosition::scan), 7.0);
}

TEST_F(CtsImputation, MomentsAreTheSampleDeviationOverKeptIndividuals) {
    // Individuals 1 to 3 (4 is excluded): 7, 5 and 1; mean 13/3; squares 168/9; / 2.
    EXPECT_DOUBLE_EQ(xNode.imputationMoments(regression), std::sqrt(28.0 / 3.0));
    // Every individual kept: 7, 5, 1 and 1 - (-1) - 0.25 = 1.75.
    xNode.excludedIndividuals = nullptr;
    const double v[] = {7, 5, 1, 1.75};
    const double mean = (7 + 5 + 1 + 1.75) / 4;
    double squares = 0;
    for (double e : v) squares += (e - mean) * (e - mean);
    EXPECT_DOUBLE_EQ(xNode.imputationMoments(regression), std::sqrt(squares / 3));
}

TEST_F(CtsImputation, AMissingConfigurationIsFatalWithItsPosition) {
    parameters.erase(2);
    moveTo(1, 1);
    EXPECT_FATAL(xNode.imputationAdjustment(regression, ImputationPosition::impute),
                 "Problem adjusting continuous variables when imputing data \\(value 2\\)!");
    EXPECT_FATAL(xNode.imputationAdjustment(regression, ImputationPosition::scan),
                 "Problem adjusting continuous variables when imputing data \\(value 3\\)!");
    EXPECT_FATAL(xNode.imputationMoments(regression),
                 "Problem adjusting continuous variables when imputing data \\(mean\\)!");
}

}  // namespace
}  // namespace tarnwick
