// The search on several threads: with -threads 1, 3 and 0 (every core) the
// same run gives byte-identical reports, logs and search path files, on
// mixed data with SNPs from a PLINK fileset, factors, discrete and
// continuous variables, missing values and zero-variance warnings met while
// candidates are scored. A small study runs restarts; a study of 1,600 SNPs
// holds enough candidates, in the table and in the rescoring after each move
// into a trait, to keep several threads busy.

#include <gtest/gtest.h>

#include <cstdint>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// A fixed stream of numbers, so the fixture is the same on every machine.
struct Stream {
    uint32_t state;
    uint32_t next(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

constexpr int kIndividuals = 80;

// Writes the study: g.bed/.bim/.fam of `snps` SNPs (at least 7; SNP 3 with two missing genotypes),
// traits.dat (continuous, one value missing as -9), groups.dat (discrete, one
// NA; the level "rare" is held by one individual only, so a continuous node
// with that parent has a configuration of one individual and zero variance)
// and colour.dat (a factor).
void writeStudy(const ScratchDir& dir, int snps) {
    Stream r{2024};
    std::vector<std::vector<int>> g(static_cast<size_t>(snps), std::vector<int>(kIndividuals));
    for (auto& snp : g)
        for (int& v : snp) v = static_cast<int>(r.next(3));
    g[3][10] = g[3][41] = -1;
    std::string fam, bim, bed = {'\x6C', '\x1B', '\x01'};
    auto idOf = [](int i) {
        std::string id = "F";
        id.append(std::to_string(i)).append(" I").append(std::to_string(i));
        return id;
    };
    for (int i = 0; i < kIndividuals; ++i) fam.append(idOf(i)).append(" 0 0 1 -9\n");
    for (int s = 0; s < snps; ++s) {
        bim += "1 rs" + std::to_string(s + 1) + " 0 " + std::to_string(100 * (s + 1)) + " A G\n";
        for (int i = 0; i < kIndividuals; i += 4) {
            unsigned byte = 0;
            for (int k = 0; k < 4 && i + k < kIndividuals; ++k) {
                const int v = g[s][i + k];
                const unsigned code = v < 0 ? 1u : v == 2 ? 0u : v == 1 ? 2u : 3u;
                byte |= code << (2 * k);
            }
            bed += static_cast<char>(byte);
        }
    }
    dir.write("g.fam", fam);
    dir.write("g.bim", bim);
    dir.write("g.bed", bed);

    std::string traits = "FAMID ID t1 t2 t3 t4\n", groups = "FAMID ID sex grp\n", colour = "FAMID ID colour\n";
    static const char* kColours[] = {"red", "green", "blue"};
    for (int i = 0; i < kIndividuals; ++i) {
        const std::string id = idOf(i);
        const int sex = static_cast<int>(r.next(2));
        const double noise1 = static_cast<double>(r.next(1000)) / 250.0, noise2 = static_cast<double>(r.next(1000)) / 300.0;
        const double t1 = 1.5 * g[0][i] - g[2][i] + noise1 + 2 * sex;
        const double t2 = 0.8 * t1 + g[5][i] + noise2;
        const double t3 = static_cast<double>(r.next(1000)) / 100.0;
        const double t4 = t2 - 0.5 * t3 + static_cast<double>(r.next(100)) / 50.0;
        traits += id + " " + std::to_string(t1) + " " + std::to_string(t2) + " " + (i == 17 ? std::string("-9") : std::to_string(t3)) +
                  " " + std::to_string(t4) + "\n";
        const std::string grp = i == 5 ? "rare" : (r.next(2) ? "a" : "b");
        groups += id + " " + (i == 33 ? std::string("NA") : std::to_string(sex)) + " " + grp + "\n";
        colour += id + " " + kColours[(g[1][i] + static_cast<int>(r.next(2))) % 3] + "\n";
    }
    dir.write("traits.dat", traits);
    dir.write("groups.dat", groups);
    dir.write("colour.dat", colour);
}

struct Outputs {
    std::string out, log, path;
};

Outputs runWithThreads(const ScratchDir& dir, const std::string& threads, const std::string& snpType,
                       bool restarts) {
    std::vector<std::string> arguments = {"-threads", threads, "-seed", "3", "-log", "run.log",
                                          "-input-data", "-input-data-file", "g.bed", snpType,
                                          "-input-data", "-input-data-file", "traits.dat", "-input-data-cts",
                                          "-input-data", "-input-data-file", "groups.dat", "-input-data-discrete",
                                          "-input-data", "-input-data-file", "colour.dat", "-input-data-factor",
                                          "-search-models", "-search-models-file", "path.txt"};
    if (restarts)
        arguments.insert(arguments.end(),
                         {"-search-models-random-restarts", "3", "-search-models-jitter-restarts", "2"});
    RunResult r = runTarnwick(arguments, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string log = dir.read("run.log");
    // The run time is the one line allowed to differ.
    const size_t runTime = log.rfind("\nRun time: ");
    if (runTime != std::string::npos) log.resize(runTime);
    return {body(r.out), log, dir.read("path.txt")};
}

TEST(SearchThreads, OutputsDoNotDependOnTheThreadCount) {
    struct Case {
        int snps;
        std::vector<std::string> snpTypes;
        bool restarts;
        long minPathLines;
    };
    const std::string discreteSnps = "-input-data-discrete-snp", ctsSnps = "-input-data-cts-snp";
    const std::vector<Case> cases = {
        {7, {discreteSnps, ctsSnps}, true, 12},
        // SNPs take no parents as discrete SNPs, so there the rescoring after
        // a move into a trait offers every SNP; continuous SNPs take parents,
        // so their table is large already with fewer.
        {1600, {discreteSnps}, false, 8},
        {100, {ctsSnps}, false, 8},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        writeStudy(dir, c.snps);
        for (const std::string& snpType : c.snpTypes) {
            const std::string name = std::to_string(c.snps) + " SNPs " + snpType;
            const Outputs one = runWithThreads(dir, "1", snpType, c.restarts);
            // The fixture does what it is for: moves were made and a zero variance was met.
            EXPECT_GT(std::count(one.path.begin(), one.path.end(), '\n'), c.minPathLines) << name;
            EXPECT_NE(one.out.find("*** WARNING: variable t"), std::string::npos) << name;
            for (const char* threads : {"3", "0"}) {
                const Outputs many = runWithThreads(dir, threads, snpType, c.restarts);
                EXPECT_EQ(many.out, one.out) << name << " -threads " << threads;
                EXPECT_EQ(many.log, one.log) << name << " -threads " << threads;
                EXPECT_EQ(many.path, one.path) << name << " -threads " << threads;
            }
        }
    }
}

}  // namespace
}  // namespace tarnwick::testing
