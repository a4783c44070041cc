// A continuous node whose discrete parents have far more configurations
// than there are individuals (a trait with many SNP parents, as random
// restarts give it) is fitted over the configurations that occur: one
// record each, the same to the last bit as a fit over that configuration's
// individuals alone, and one shared record, not finite, for all the others.
// The fit's tables stay within the number of individuals.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "data/all_node_data.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/parameters_output_blocks.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;

constexpr size_t kIndividuals = 80;
constexpr unsigned kPatterns = 9;   // individual i has the genotypes of pattern i % 9

// The first two SNPs tell the patterns apart; every SNP has all three genotypes.
int genotype(size_t individual, unsigned snp) {
    const size_t p = individual % kPatterns;
    return static_cast<int>(snp == 0 ? p % 3 : snp == 1 ? p / 3 : (p + snp) % 3);
}
double covariate(size_t i, unsigned j = 0) { return std::sin(0.7 * static_cast<double>(i) + j) * 3; }
double response(size_t i) {
    return 2.0 + 0.5 * covariate(i) - 0.2 * covariate(i, 1) + 0.3 * static_cast<double>(i % kPatterns) +
           std::cos(1.3 * static_cast<double>(i));
}
// "x1", "x2", ...
std::string covariateName(unsigned j) { return std::string(1, 'x').append(std::to_string(j + 1)); }

// "s1", "s2", ... (built by append: GCC 12 warns wrongly on "s" + std::string).
std::string snpName(unsigned s) { return std::string(1, 's').append(std::to_string(s + 1)); }

// The study: SNPs s1 .. sN, covariates x1 .. xK and the response y; with
// `only` set, y is missing for every individual not of that pattern.
void fillStore(AllNodeData& store, unsigned snps, unsigned covariates, int only) {
    for (unsigned s = 0; s < snps; ++s) {
        auto d = std::make_unique<DiscreteData>(snpName(s), 1);
        for (size_t i = 0; i < kIndividuals; ++i) d->addValue(std::to_string(genotype(i, s)), false);
        store.addData(std::move(d));
    }
    for (unsigned j = 0; j < covariates; ++j) {
        auto x = std::make_unique<CtsData>(covariateName(j), 2);
        for (size_t i = 0; i < kIndividuals; ++i) x->addValue(covariate(i, j), false);
        store.addData(std::move(x));
    }
    auto y = std::make_unique<CtsData>("y", 2);
    for (size_t i = 0; i < kIndividuals; ++i) y->addValue(response(i), only >= 0 && i % kPatterns != static_cast<size_t>(only));
    store.addData(std::move(y));
}

// y with parents the covariates and the SNPs (or the covariates alone), fitted once.
struct Fitted {
    Fitted(unsigned snps, bool snpParents, int only = -1, unsigned covariates = 1)
        : network(&context.allNodeData(), ScoreType::LogLike, ScoreFix::None) {
        quietProcess();
        fillStore(context.allNodeData(), snps, covariates, only);
        for (const auto& [name, number] : context.allNodeData().numbersByName()) network.addNode(name);
        network.setEdgeTypes({});
        for (unsigned j = 0; j < covariates; ++j) network.addEdgeByName(covariateName(j), "y");
        if (snpParents)
            for (unsigned s = 0; s < snps; ++s) network.addEdgeByName(snpName(s), "y");
        network.buildExcludedIndividuals();
        y = static_cast<CtsBNLearnNode*>(network.getNode(context.allNodeData().getDataNumber("y")));
        score = y->prepareAndCalculateScore(network.scoreContext());
    }
    TaskContext context;
    NetworkBNLearn network;
    CtsBNLearnNode* y = nullptr;
    double score = 0;
};

uint64_t powerOfThree(unsigned e) {
    uint64_t p = 1;
    while (e--) p *= 3;
    return p;
}

void expectSameRecord(const RegressionParameters& a, const RegressionParameters& b) {
    EXPECT_EQ(a.intercept, b.intercept);
    EXPECT_EQ(a.variance, b.variance);
    EXPECT_EQ(a.standardDeviation, b.standardDeviation);
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.coefficients, b.coefficients);
}

struct WideCase {
    const char* name;
    unsigned snps;         // 2: the 9 configurations all occur; 14: 9 of 4,782,969 do
    unsigned covariates;   // the sums are kept apart for up to 3, in a table past that
};

class OccurringConfigurationsFit : public ::testing::TestWithParam<WideCase> {};

TEST_P(OccurringConfigurationsFit, EachRecordIsTheFitOfItsOwnIndividuals) {
    const WideCase& c = GetParam();
    Fitted wide(c.snps, true, -1, c.covariates);
    EXPECT_TRUE(std::isfinite(wide.score));
    EXPECT_EQ(wide.y->parameters.size(), kPatterns);
    EXPECT_LE(wide.y->fitCounts.size(), kIndividuals + 1);
    EXPECT_EQ(wide.y->describedConfigurations(), powerOfThree(c.snps));
    for (unsigned p = 0; p < kPatterns; ++p) {
        SCOPED_TRACE(p);
        Fitted alone(c.snps, false, static_cast<int>(p), c.covariates);
        // Individual p has pattern p.
        const RegressionParameters* own = wide.y->findParameters(wide.y->individualConfigurations[p]);
        ASSERT_NE(own, nullptr);
        expectSameRecord(*own, *alone.y->findParameters(1));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OccurringConfigurationsFit,
                         ::testing::Values(WideCase{"AllOccurOneCovariate", 2, 1}, WideCase{"AllOccurThreeCovariates", 2, 3},
                                           WideCase{"AllOccurFourCovariates", 2, 4}, WideCase{"FewOccurOneCovariate", 14, 1},
                                           WideCase{"FewOccurFourCovariates", 14, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OccurringConfigurations, OthersShareARecordOfNoIndividuals) {
    constexpr unsigned snps = 14;
    Fitted wide(snps, true);
    unsigned empty = 1;
    while (wide.y->parameters.count(empty)) ++empty;
    const RegressionParameters* none = wide.y->findParameters(empty);
    ASSERT_NE(none, nullptr);
    uint64_t lastEmpty = powerOfThree(snps);
    while (wide.y->parameters.count(static_cast<unsigned>(lastEmpty))) --lastEmpty;
    EXPECT_EQ(none, wide.y->findParameters(lastEmpty));
    EXPECT_EQ(wide.y->findParameters(powerOfThree(snps) + 1), nullptr);
    EXPECT_EQ(wide.y->findParameters(0), nullptr);
    // The fit of no individuals: 0/0 everywhere, so nothing is finite.
    EXPECT_TRUE(std::isnan(none->intercept));
    EXPECT_TRUE(std::isnan(none->coefficients.begin()->second));
    EXPECT_TRUE(std::isnan(none->mean));
    EXPECT_TRUE(std::isnan(none->variance));
    EXPECT_TRUE(std::isnan(none->standardDeviation));
    // The simulation of such a configuration finds it (its values come out missing).
    std::vector<const Node*> coefficientParents;
    EXPECT_EQ(&wide.y->simulationRecord(empty, coefficientParents), none);
}

// A configuration of three 3-level parents that nobody has is written like
// every other, with the numbers of the fit of no individuals.
TEST(OccurringConfigurations, ParameterOutputListsEveryConfiguration) {
    constexpr unsigned snps = 3;   // the patterns give 9 of the 27 configurations
    Fitted small(snps, true);
    small.network.buildParameterLabels();
    std::string out;
    appendRegressionBlock(out, *small.y);
    size_t blocks = 0;
    for (size_t at = out.find("  Intercept: "); at != std::string::npos; at = out.find("  Intercept: ", at + 1)) ++blocks;
    EXPECT_EQ(blocks, 27u);
    const RegressionParameters* none = nullptr;
    for (unsigned c = 1; c <= 27 && !none; ++c)
        if (!small.y->parameters.count(c)) none = small.y->findParameters(c);
    ASSERT_NE(none, nullptr);
    std::ostringstream unoccupied;
    unoccupied << "  Intercept: " << none->intercept << "\n  Coefficients: x1: " << none->coefficients.begin()->second
               << " \n  Mean: " << none->mean << "\n  Variance: " << none->variance << "\n";
    EXPECT_NE(out.find(unoccupied.str()), std::string::npos) << out;
}

// 20 SNP parents: 3,486,784,401 configurations, which a table per
// configuration could never hold. The fit and the search's cached fit agree.
TEST(OccurringConfigurations, TwentySnpParentsFitInTheIndividuals) {
    constexpr unsigned snps = 20;
    Fitted wide(snps, true);
    EXPECT_TRUE(std::isfinite(wide.score));
    EXPECT_FALSE(wide.y->tooManyConfigurations);
    EXPECT_EQ(wide.y->parameters.size(), kPatterns);
    EXPECT_LE(wide.y->fitCounts.size(), kIndividuals + 1);
    wide.network.prepareForSearch();
    wide.network.beginSearch();
    const double cached = wide.y->prepareAndCalculateScore(wide.network.scoreContext());
    wide.network.endSearch();
    EXPECT_EQ(cached, wide.score);
}

}  // namespace
}  // namespace tarnwick
