// SNPs held packed, 2 bits per genotype: the search's counting and fitting
// on the packed codes agree with a plain pass over the data on every
// candidate, and a whole run gives the same files whether the SNPs are held
// packed or one byte per genotype.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "data/all_node_data.hpp"
#include "data/packed_genotypes.hpp"
#include "frame/random.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "nodes/scoring_cache.hpp"
#include "search/greedy_search.hpp"
#include "support/genotype_study.hpp"
#include "support/test_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::ScratchDir;

using Stream = testing::FixedStream;

// g.bed/.bim/.fam with `snps` SNPs of 150 individuals (individuals 7 and 90
// missing in SNP 2 when `withMissing`), traits.dat with two continuous
// traits that follow SNPs 1 and 3, and status.dat with a discrete trait that
// follows SNP 4.
void writeStudy(const ScratchDir& dir, int snps, bool withMissing) {
    constexpr int kIndividuals = 150;
    Stream r{7};
    std::vector<std::vector<int>> g(static_cast<size_t>(snps), std::vector<int>(kIndividuals));
    for (auto& snp : g)
        for (int& v : snp) v = static_cast<int>(r.next(3));
    if (withMissing) g[2][7] = g[2][90] = -1;
    testing::writeFileset(dir, "g", g);
    std::vector<std::string> ids;
    for (int i = 0; i < kIndividuals; ++i) ids.push_back(std::string("F").append(std::to_string(i)).append(" I").append(std::to_string(i)));
    std::string traits = "FAMID ID t1 t2\n", status = "FAMID ID status\n";
    for (int i = 0; i < kIndividuals; ++i) {
        const double t1 = 1.2 * g[1][static_cast<size_t>(i)] + static_cast<double>(r.next(1000)) / 400.0;
        const double t2 = 0.7 * t1 - 0.9 * g[3][static_cast<size_t>(i)] + static_cast<double>(r.next(1000)) / 500.0;
        traits.append(ids[static_cast<size_t>(i)]).append(" ").append(std::to_string(t1)).append(" ").append(std::to_string(t2)).append("\n");
        const bool affected = (g[4][static_cast<size_t>(i)] == 2) == (r.next(10) < 8);
        status.append(ids[static_cast<size_t>(i)]).append(affected ? " case\n" : " control\n");
    }
    dir.write("traits.dat", traits);
    dir.write("status.dat", status);
}

using testing::loadDataFile;

class PackedGenotypes : public ::testing::Test {
protected:
    void SetUp() override { testing::quietProcess(); }
    void TearDown() override {
        setPackedGenotypes(true);
        ScoringCache::verify = false;
    }
};

// Every candidate the search scores, counted and fitted from the packed
// codes, against a pass over the data: discrete counts exactly, continuous
// scores to 1e-12 relative; with and without individuals left out (the
// cache's compact packed copies, and the data's own words).
TEST_F(PackedGenotypes, KernelsAgreeWithAPlainPassOnEveryCandidate) {
    for (bool withMissing : {false, true}) {
        ScratchDir dir;
        writeStudy(dir, 12, withMissing);
        TaskContext context;
        loadDataFile(context, dir.file("g.bed"), InputDataType::DiscreteSnpBinary, 1);
        loadDataFile(context, dir.file("traits.dat"), InputDataType::Cts, 2);
        loadDataFile(context, dir.file("status.dat"), InputDataType::Discrete, 3);
        ASSERT_TRUE(static_cast<DiscreteData*>(context.allNodeData().getDataByName("rs1"))->values.isPacked());
        std::unique_ptr<Network> network = context.createNetworkFromData();
        auto excluded = network->buildExcludedIndividuals();
        EXPECT_EQ(excluded->count(), withMissing ? 2u : 0u);
        ScoringCache::verify = true;
        ScoringCache::largestRelativeDifference = 0;
        ScoringCache::countsVerified = ScoringCache::countMismatches = 0;
        GreedySearch search;
        seedRandom(1);
        search.search(*network);
        ScoringCache::verify = false;
        EXPECT_GT(ScoringCache::countsVerified, 12u) << withMissing;
        EXPECT_EQ(ScoringCache::countMismatches, 0u) << withMissing;
        EXPECT_LT(ScoringCache::largestRelativeDifference, 1e-12) << withMissing;
        // The search found the SNP behind each trait.
        const std::string structure = network->getStructureString(0);
        for (const char* block : {"|rs2", "rs4", "|rs5"}) EXPECT_NE(structure.find(block), std::string::npos) << structure;
    }
}

struct RunFiles {
    std::string log, path;
};

RunFiles runSearch(const ScratchDir& dir, bool packed) {
    setPackedGenotypes(packed);
    std::vector<std::string> args = {"tarnwick", "-so", "-seed", "5", "-log", dir.file("run.log"),
                                     "-input-data", "-input-data-file", dir.file("g.bed"), "-input-data-discrete-snp",
                                     "-input-data", "-input-data-file", dir.file("traits.dat"), "-input-data-cts",
                                     "-input-data", "-input-data-file", dir.file("status.dat"), "-input-data-discrete",
                                     "-search-models", "-search-models-file", dir.file("path.txt"),
                                     "-search-models-jitter-restarts", "1",
                                     "-output-network", "-output-network-file", dir.file("network.dat"),
                                     "-output-network-node-data-file-prefix", dir.file("out"),
                                     "-output-network-node-data-bed-file"};
    const std::string log = testing::runInProcess(args, dir.file("run.log"));
    return {log, dir.read("path.txt") + dir.read("network.dat") + dir.read("out.bed") + dir.read("out-discrete.dat")};
}

TEST_F(PackedGenotypes, RunsGiveTheSameFilesPackedOrNot) {
    ScratchDir dir;
    writeStudy(dir, 10, true);
    const RunFiles bytes = runSearch(dir, false);
    const RunFiles packed = runSearch(dir, true);
    EXPECT_EQ(packed.log, bytes.log);
    EXPECT_EQ(packed.path, bytes.path);
    EXPECT_NE(packed.path.find("rs"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
