// Continuous candidates fitted side by side: on every candidate of searches
// over mixed data (SNPs held packed, a 3- and a 4-level discrete variable, a
// factor, missing values and so individuals left out), each score fitted
// side by side is the score of fitting that parent set alone, to the bit;
// the searches reach sets of several discrete and continuous parents; and
// the search ends the same on 1 and 3 threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/random.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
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

}  // namespace
}  // namespace tarnwick
