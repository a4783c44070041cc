// Continuous candidates fitted side by side: on every candidate of searches
// over mixed data (SNPs held packed, a 3- and a 4-level discrete variable, a
// factor, missing values and so individuals left out), each score fitted
// side by side is the score of fitting that parent set alone, to the bit;
// the searches reach sets of several discrete and continuous parents; and
// the search ends the same on 1 and 3 threads. And shape by shape (shared
// parents, parent added), every number of a side-by-side fit is that of the
// fit of the set alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "models/bnlearn/cts_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/candidate_fits.hpp"
#include "nodes/scoring_cache.hpp"
#include "search/greedy_search.hpp"
#include "support/genotype_study.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::ScratchDir;

struct Stream : testing::FixedStream {
    double noise() { return static_cast<double>(next(1000)) / 250.0; }
};

// g.bed/.bim/.fam: 8 SNPs of 240 individuals (SNP 5 missing for two);
// traits.dat: five continuous traits, each following SNPs, groups and the
// trait before it (one value missing); groups.dat: a 3-level and a 4-level
// variable (one missing); factor.dat: a factor of three levels.
void writeStudy(const ScratchDir& dir) {
    constexpr int kIndividuals = 240, kSnps = 8;
    Stream r{{11}};
    std::vector<std::vector<int>> g(kSnps, std::vector<int>(kIndividuals));
    for (auto& snp : g)
        for (int& v : snp) v = static_cast<int>(r.next(3));
    g[5][17] = g[5][200] = -1;
    testing::writeFileset(dir, "g", g);
    std::string traits = "FAMID ID t1 t2 t3 t4 t5\n", groups = "FAMID ID a b\n", factor = "FAMID ID f\n";
    auto at = [&](int s, int i) { return std::max(0, g[static_cast<size_t>(s)][static_cast<size_t>(i)]); };
    for (int i = 0; i < kIndividuals; ++i) {
        const unsigned a = r.next(3), b = (a + r.next(2)) % 4, f = r.next(3);
        const double t1 = 1.3 * at(0, i) + 0.8 * at(2, i) + r.noise();
        const double t2 = 0.7 * t1 - 0.9 * at(3, i) + 1.1 * a + r.noise();
        const double t3 = 0.5 * t2 + 0.6 * t1 + 0.9 * b + 0.8 * at(5, i) + r.noise();
        const double t4 = 0.4 * t3 - 0.7 * t2 + 1.2 * f + 0.9 * at(6, i) + r.noise();
        const double t5 = 0.3 * t4 + 0.5 * t1 + 1.0 * at(7, i) * (a == 1) + r.noise();
        const std::string id = cat("F", i, " I", i);
        traits += id;
        const double t[5] = {t1, t2, t3, t4, t5};
        for (int k = 0; k < 5; ++k) traits += i == 33 && k == 3 ? std::string(" NA") : cat(" ", t[k]);
        traits += "\n";
        groups += cat(id, " a", a, i == 91 ? std::string(" NA") : cat(" b", b), "\n");
        factor += cat(id, " f", f, "\n");
    }
    dir.write("traits.dat", traits);
    dir.write("groups.dat", groups);
    dir.write("factor.dat", factor);
}

class CandidateFits : public ::testing::Test {
protected:
    void SetUp() override { testing::quietProcess(); }
    void TearDown() override {
        ScoringCache::verify = false;
        setThreadsOption(1);
    }
};

TEST_F(CandidateFits, EverySideBySideFitOfASearchEqualsTheFitOfItsSetAlone) {
    ScratchDir dir;
    writeStudy(dir);
    for (ScoreType type : {ScoreType::BIC, ScoreType::LogLike}) {
        std::string found;
        for (unsigned threads : {1u, 3u}) {
            TaskContext context;
            testing::loadDataFile(context, dir.file("g.bed"), InputDataType::DiscreteSnpBinary, 1);
            testing::loadDataFile(context, dir.file("traits.dat"), InputDataType::Cts, 2);
            testing::loadDataFile(context, dir.file("groups.dat"), InputDataType::Discrete, 3);
            testing::loadDataFile(context, dir.file("factor.dat"), InputDataType::Factor, 4);
            std::unique_ptr<Network> network = context.createNetworkFromData();
            network->scoreType = type;
            auto excluded = network->buildExcludedIndividuals();
            ASSERT_EQ(excluded->count(), 4u);
            setThreadsOption(threads);
            ScoringCache::verify = true;
            ScoringCache::sideBySideVerified = ScoringCache::sideBySideMismatches = 0;
            seedRandom(2);
            GreedySearch search;
            const double score = search.search(*network);
            ScoringCache::verify = false;
            const int label = static_cast<int>(type);
            EXPECT_GT(ScoringCache::sideBySideVerified, 50u) << label << " " << threads;
            EXPECT_EQ(ScoringCache::sideBySideMismatches, 0u) << label << " " << threads;
            const std::string structure = network->getStructureString(0);
            const std::string result = structure + " " + std::to_string(score);
            if (found.empty()) found = result;
            EXPECT_EQ(result, found) << label << " " << threads << " threads";
            // Some trait ends with a discrete parent and at least two more.
            bool mixed = false;
            for (size_t open = structure.find("[t"); open != std::string::npos; open = structure.find("[t", open + 1)) {
                const std::string block = structure.substr(open, structure.find(']', open) - open);
                mixed |= std::count(block.begin(), block.end(), ':') >= 2 &&
                         (block.find("rs") != std::string::npos || block.find("|a") != std::string::npos);
            }
            EXPECT_TRUE(mixed) << structure;
        }
    }
}

struct Shape {
    const char* response;
    std::vector<const char*> base;
    // The parents added one at a time, and whether each is fitted side by side.
    std::vector<std::pair<const char*, bool>> added;
};

TEST_F(CandidateFits, EachShapeFittedSideBySideHasTheNumbersOfTheFitOfItsSetAlone) {
    const std::vector<Shape> shapes = {
        // Discrete parents (2 .. 4 levels, SNPs among them) added to none.
        {"t3", {}, {{"a", true}, {"b", true}, {"rs2", true}, {"rs6", true}}},
        // To one, two and three covariates; a continuous parent added without
        // discrete ones is the cross-products' (no pass), not fitted here.
        {"t3", {"t1"}, {{"a", true}, {"rs6", true}, {"b", true}, {"t2", false}, {"rs3", true}}},
        {"t4", {"t1", "t2"}, {{"b", true}, {"a", true}, {"rs6", true}, {"rs7", true}}},
        {"t5", {"t1", "t2", "t4"}, {{"rs8", true}, {"a", true}, {"b", true}}},
        // Three covariates already: a fourth is too many.
        {"t5", {"t1", "t2", "t4"}, {{"t3", false}}},
        // Shared discrete parents with covariates: both kinds added.
        {"t4", {"a", "t1"}, {{"b", true}, {"t2", true}, {"rs6", true}, {"t3", true}}},
        {"t5", {"a", "b", "t1", "t2"}, {{"rs8", true}, {"t4", true}, {"rs1", true}}},
        {"t2", {"rs1", "a"}, {{"t1", true}, {"b", true}, {"rs4", true}}},
    };
    ScratchDir dir;
    writeStudy(dir);
    TaskContext context;
    testing::loadDataFile(context, dir.file("g.bed"), InputDataType::DiscreteSnpBinary, 1);
    testing::loadDataFile(context, dir.file("traits.dat"), InputDataType::Cts, 2);
    testing::loadDataFile(context, dir.file("groups.dat"), InputDataType::Discrete, 3);
    std::unique_ptr<Network> network = context.createNetworkFromData();
    network->buildExcludedIndividuals();
    auto& bnlearn = dynamic_cast<NetworkBNLearn&>(*network);
    bnlearn.beginSearch();
    ASSERT_TRUE(bnlearn.scoringCache);
    const ScoringCache& cache = *bnlearn.scoringCache;
    auto node = [&](const char* name) { return network->getNode(network->allNodeData->getDataNumber(name)); };
    for (const Shape& shape : shapes) {
        auto& y = dynamic_cast<CtsBNLearnNode&>(*node(shape.response));
        std::map<unsigned, Node*> base;
        for (const char* name : shape.base) base[node(name)->nodeId] = node(name);
        std::vector<std::map<unsigned, Node*>> sets(shape.added.size(), base);
        std::vector<CandidateFit> fits(shape.added.size());
        for (size_t j = 0; j < fits.size(); ++j) {
            Node* added = node(shape.added[j].first);
            sets[j][added->nodeId] = added;
            fits[j].added = added;
            fits[j].parents = &sets[j];
        }
        fitSideBySide(cache, y.nodeId, base, fits);
        for (size_t j = 0; j < fits.size(); ++j) {
            const std::string label = cat(shape.response, " + ", shape.added[j].first, " (shape ", &shape - shapes.data(), ")");
            ASSERT_EQ(fits[j].fitted, shape.added[j].second) << label;
            if (!fits[j].fitted) continue;
            y.parents = sets[j];
            ASSERT_TRUE(y.fitFromCache(cache)) << label;
            ASSERT_EQ(fits[j].configurations, y.fittedConfigurations) << label;
            ASSERT_EQ(y.fitCounts.size(), fits[j].configurations + 1u) << label;
            for (uint32_t c = 1; c <= fits[j].configurations; ++c) {
                ASSERT_EQ(fits[j].counts[c], y.fitCounts[c]) << label << " configuration " << c;
                if (y.fitCounts[c] == 0) continue;
                // To the bit: the same terms added in the same order.
                EXPECT_EQ(std::memcmp(&fits[j].residualSums[c], &y.fitResidualSums[c], sizeof(double)), 0)
                    << label << " configuration " << c << ": " << fits[j].residualSums[c] << " " << y.fitResidualSums[c];
                EXPECT_EQ(std::memcmp(&fits[j].variances[c], &y.fitRecords[c]->variance, sizeof(double)), 0)
                    << label << " configuration " << c;
            }
        }
        y.parents.clear();
    }
    bnlearn.endSearch();
}

}  // namespace
}  // namespace tarnwick
