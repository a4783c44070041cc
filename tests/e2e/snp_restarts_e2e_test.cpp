// Random restarts on SNP data: a restart network gives each continuous
// trait many SNP parents at once (SNPs take no parents), so the traits'
// parent configurations run into the millions while 80 individuals occupy
// at most 80 of them. The search fits only those, finishes, and writes its
// network; the same seed gives the same files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

constexpr int kSnps = 40;
constexpr int kIndividuals = 80;

void writeStudy(const ScratchDir& dir) {
    uint32_t state = 77;
    auto next = [&state](uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % n);
    };
    std::string genotypes = "ID1 ID2", traits = "ID1 ID2 t1 t2\n";
    for (int s = 1; s <= kSnps; ++s) genotypes.append(" s").append(std::to_string(s));
    genotypes += "\n";
    for (int i = 1; i <= kIndividuals; ++i) {
        const std::string id = std::to_string(i) + " " + std::to_string(i);
        int g[kSnps];
        genotypes += id;
        for (int s = 0; s < kSnps; ++s) genotypes.append(" ").append(std::to_string(g[s] = next(3)));
        genotypes += "\n";
        const double t1 = 1.2 * g[0] - 0.8 * g[3] + next(1000) / 400.0;
        const double t2 = 0.6 * t1 + g[7] + next(1000) / 500.0;
        traits.append(id).append(" ").append(std::to_string(t1)).append(" ").append(std::to_string(t2)) += "\n";
    }
    dir.write("g.dat", genotypes);
    dir.write("t.dat", traits);
}

TEST(SnpRestarts, RandomRestartsWithManySnpParentsFinish) {
    ScratchDir dir;
    writeStudy(dir);
    std::string files[2];
    for (std::string& file : files) {
        RunResult r = runTarnwick({"-seed", "3", "-input-data", "-input-data-file", "g.dat", "-input-data-discrete-snp2",
                                   "-input-data", "-input-data-file", "t.dat", "-input-data-cts", "-search-models",
                                   "-search-models-random-restarts", "3", "-search-models-jitter-restarts", "1",
                                   "-output-network", "-output-network-file", "net.txt"},
                                  dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        file = dir.read("net.txt");
        EXPECT_NE(file.find("t1"), std::string::npos) << file;
    }
    EXPECT_EQ(files[0], files[1]);
}

}  // namespace
}  // namespace tarnwick::testing
