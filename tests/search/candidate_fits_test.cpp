// Continuous candidates fitted side by side: on every candidate of searches
// over mixed data (SNPs held packed, a 3- and a 4-level discrete variable, a
// factor, missing values and so individuals left out), each score fitted
// side by side is the score of fitting that parent set alone, to the bit;
// the searches reach sets of several discrete and continuous parents; and
// the search ends the same on 1 and 3 threads. And shape by shape (shared
// parents, parent added), every number of a side-by-side fit is that of the
// fit of the set alone. Candidates pruned under a floor: never one whose
// score exceeds the floor or that meets a zero variance, each bound above
// the score and each of its residual sums below the fit's, and whole runs
// give the same files pruned or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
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
// variable (one missing); factor.dat: a factor of three levels. `offset` is
// added to every trait (far from their means, traits are bounded otherwise).
void writeStudy(const ScratchDir& dir, double offset = 0) {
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
        for (int k = 0; k < 5; ++k) traits += i == 33 && k == 3 ? std::string(" NA") : cat(" ", t[k] + offset);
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
    // Every candidate under a floor goes through the first pass, however
    // few a table is asked about.
    void SetUp() override {
        testing::quietProcess();
        CandidateFloor::firstPassAfter = 0;
    }
    void TearDown() override {
        ScoringCache::verify = false;
        CandidateFloor::enabled = true;
        CandidateFloor::firstPassAfter = kFirstPassAfter;
        setThreadsOption(1);
    }
    static inline const size_t kFirstPassAfter = CandidateFloor::firstPassAfter;
};

TEST_F(CandidateFits, EverySideBySideFitOfASearchEqualsTheFitOfItsSetAlone) {
    // (Also with the first pass set up only for tables asked about many
    // candidates, as in a run.)
    for (size_t after : {size_t{0}, kFirstPassAfter}) {
    CandidateFloor::firstPassAfter = after;
    for (double offset : {0.0, 1000.0}) {
    ScratchDir dir;
    writeStudy(dir, offset);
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
            CandidateFloor::verified = CandidateFloor::violations = 0;
            seedRandom(2);
            GreedySearch search;
            const double score = search.search(*network);
            ScoringCache::verify = false;
            const std::string label = cat(static_cast<int>(type), " offset ", offset, " first pass after ", after);
            EXPECT_GT(ScoringCache::sideBySideVerified, 30u) << label << " " << threads;
            EXPECT_EQ(ScoringCache::sideBySideMismatches, 0u) << label << " " << threads;
            // (Under the log-likelihood a parent added never costs more than
            // rounding, so nothing there is pruned.)
            if (type == ScoreType::BIC) {
                EXPECT_GT(CandidateFloor::verified, 50u) << label << " " << threads;
            }
            EXPECT_EQ(CandidateFloor::violations, 0u) << label << " " << threads;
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

// shapes.dat (60 individuals): y = 2 x1 + noise; yflat, all 5 where g is
// a; ynear = 1e6 + 3 x1 + noise of 1e-6; x1, x2, x4 at random, x3 = 2 x1
// exactly. levels.dat: g and h at random (3 and 2 levels); small at r for
// 3 individuals only, tiny at r for 2 only.
void writeShapes(const ScratchDir& dir) {
    Stream r{{23}};
    std::string values = "FAMID ID y yflat ynear x1 x2 x3 x4\n", levels = "FAMID ID g h small tiny\n";
    for (int i = 0; i < 60; ++i) {
        const double x1 = r.next(1000) / 100.0, x2 = r.next(1000) / 100.0, x4 = r.next(1000) / 100.0;
        const char g = static_cast<char>('a' + r.next(3));
        const double y = 2 * x1 + r.noise();
        const double yflat = g == 'a' ? 5.0 : r.noise();
        const double ynear = 1e6 + 3 * x1 + r.next(10) * 1e-6;
        const std::string id = cat("F", i, " I", i);
        values += cat(id, " ", std::to_string(y), " ", std::to_string(yflat), " ", std::to_string(ynear), " ",
                      std::to_string(x1), " ", std::to_string(x2), " ", std::to_string(2 * x1), " ", std::to_string(x4), "\n");
        levels += cat(id, " ", std::string(1, g), " h", r.next(2), i < 3 ? " r" : i % 2 ? " s" : " t",
                      i < 2 ? " r" : i % 2 ? " s" : " t", "\n");
    }
    dir.write("shapes.dat", values);
    dir.write("levels.dat", levels);
}

struct PruneShape {
    const char* response;
    std::vector<const char*> base;
    const char* added;
    // Whether every configuration's residual sum can be bounded from below
    // (so that a floor far enough above the score prunes it).
    bool bounded;
};

// Each shape is fitted alone for its score S and residual sums, then side
// by side under three floors: just below S (never pruned: its score exceeds
// the floor), 1e300 (pruned exactly when bounded) and S + 1 (far above the
// bound's margin). A pruned candidate's bound is at least S and each of its
// lower bounds at most the fit's residual sum; one fitted has S to the bit.
TEST_F(CandidateFits, ACandidateIsPrunedOnlyWhenItsScoreProvablyCannotExceedTheFloor) {
    const std::vector<PruneShape> shapes = {
        {"y", {}, "g", true},
        {"y", {"x1"}, "g", true},
        {"y", {"x1", "x2"}, "g", true},
        {"y", {"x1", "x2", "x4"}, "g", true},
        {"y", {"h", "x1"}, "g", true},
        {"y", {"x1"}, "small", true},        // a level of k + 2 individuals: 1 degree of freedom
        {"y", {"x1"}, "tiny", false},        // a level of k + 1: variance 0 by definition
        {"y", {"small", "x1"}, "g", false},  // configurations of 1 or 2 individuals
        {"yflat", {}, "g", false},           // a level of equal values: a zero variance
        {"y", {"x1", "x3"}, "g", false},     // collinear covariates
        {"ynear", {"x1"}, "g", false},       // a near-perfect fit far from 0
    };
    ScratchDir dir;
    writeShapes(dir);
    TaskContext context;
    testing::loadDataFile(context, dir.file("shapes.dat"), InputDataType::Cts, 1);
    testing::loadDataFile(context, dir.file("levels.dat"), InputDataType::Discrete, 2);
    std::unique_ptr<Network> network = context.createNetworkFromData();
    network->buildExcludedIndividuals();
    auto& bnlearn = dynamic_cast<NetworkBNLearn&>(*network);
    bnlearn.beginSearch();
    const ScoreContext scoring = bnlearn.scoreContext();
    auto node = [&](const char* name) { return network->getNode(network->allNodeData->getDataNumber(name)); };
    for (const PruneShape& shape : shapes) {
        const std::string label = cat(shape.response, " + ", shape.added, " (shape ", &shape - shapes.data(), ")");
        auto& y = dynamic_cast<CtsBNLearnNode&>(*node(shape.response));
        std::map<unsigned, Node*> base;
        for (const char* name : shape.base) base[node(name)->nodeId] = node(name);
        std::map<unsigned, Node*> set = base;
        set[node(shape.added)->nodeId] = node(shape.added);
        y.parents = set;
        const double alone = y.prepareAndCalculateScore(scoring);
        const std::vector<uint32_t> counts = y.fitCounts;
        const std::vector<double> residualSums = y.fitResidualSums;
        y.parents = base;
        std::vector<CandidateFit> fits(1);
        fits[0].added = node(shape.added);
        fits[0].parents = &set;
        std::vector<double> scores;
        auto scoreUnder = [&](double floor) {
            y.scoreCandidates(scoring, base, fits, scores, floor);
            const CandidateFit& fit = fits[0];
            if (fit.pruned) {
                EXPECT_LE(scores[0], floor) << label;
                EXPECT_GE(scores[0], alone) << label;
                EXPECT_EQ(counts.size(), fit.configurations + size_t{1}) << label;
                for (uint32_t c = 1; c <= fit.configurations && c < counts.size(); ++c) {
                    EXPECT_EQ(fit.counts[c], counts[c]) << label << " configuration " << c;
                    if (counts[c]) {
                        EXPECT_LE(fit.residualSums[c], residualSums[c]) << label << " configuration " << c;
                    }
                }
            } else if (fit.fitted) {
                EXPECT_TRUE(std::memcmp(&scores[0], &alone, sizeof alone) == 0 || (std::isnan(alone) && std::isnan(scores[0])))
                    << label << ": " << scores[0] << " " << alone;
            }
            return fit.pruned;
        };
        if (std::isfinite(alone)) {
            EXPECT_FALSE(scoreUnder(std::nextafter(alone, -1e300))) << label;
        }
        EXPECT_EQ(scoreUnder(1e300), shape.bounded) << label;
        if (shape.bounded) {
            EXPECT_TRUE(scoreUnder(alone + 1)) << label;
        }
    }
    bnlearn.endSearch();
}

struct RunFiles {
    std::string log, path, network;
};

RunFiles runStudy(const ScratchDir& dir, unsigned threads) {
    const std::string log = testing::runInProcess(
        {"tarnwick", "-so", "-seed", "3", "-threads", std::to_string(threads), "-log", dir.file("run.log"),
         "-input-data", "-input-data-file", dir.file("g.bed"), "-input-data-discrete-snp",
         "-input-data", "-input-data-file", dir.file("traits.dat"), "-input-data-cts",
         "-input-data", "-input-data-file", dir.file("groups.dat"), "-input-data-discrete",
         "-input-data", "-input-data-file", dir.file("factor.dat"), "-input-data-factor",
         "-search-models", "-search-models-file", dir.file("path.txt"), "-search-models-jitter-restarts", "1",
         "-output-network", "-output-network-file", dir.file("network.dat")},
        dir.file("run.log"));
    return {log, dir.read("path.txt"), dir.read("network.dat")};
}

TEST_F(CandidateFits, RunsGiveTheSameFilesPrunedOrNot) {
    ScratchDir dir;
    writeStudy(dir);
    CandidateFloor::enabled = false;
    const RunFiles plain = runStudy(dir, 1);
    EXPECT_NE(plain.network.find("rs"), std::string::npos);
    for (unsigned threads : {1u, 3u}) {
        CandidateFloor::enabled = true;
        const RunFiles pruned = runStudy(dir, threads);
        EXPECT_EQ(pruned.log, plain.log) << threads;
        EXPECT_EQ(pruned.path, plain.path) << threads;
        EXPECT_EQ(pruned.network, plain.network) << threads;
    }
}

}  // namespace
}  // namespace tarnwick
