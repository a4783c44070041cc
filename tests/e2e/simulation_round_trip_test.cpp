// The round trip of the simulation: a mixed network (discrete, SNP, factor,
// continuous nodes) fitted to data and written as a posteriors file, 200,000
// individuals simulated from that file, and the same structure fitted to
// them gives back the distributions of the file.
//
// Tolerances from the sample size. Every parent configuration of the
// network below holds at least a quarter of the individuals, so at least
// 50,000 of the 200,000. A conditional probability then has a standard error
// of at most sqrt(0.25 / 50,000) = 0.0022, and 0.01 is 4.5 of them. A
// regression variance has a relative standard error of sqrt(2 / 50,000) =
// 0.63%, so 2% is 3.2 of them. The coefficients (Y: 1.5 on X of standard
// deviation 2, 3 and -2.5 on factor indicators of 0.48, residual 1, 60,000
// individuals per configuration; Z: 0.8 on S of 0.7, residual 0.7) and the
// intercepts have relative standard errors of at most 0.6%. The seed is
// fixed, so the run is always the same.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

struct StudyData {
    std::string discrete = "ID A B\n", snps = "ID G\n", factors = "ID F\n", continuous = "ID X Y Z\n", cSnps = "ID S\n";
};

// 5,000 individuals: A (a, b, c) and B given A; the SNP G (0, 1, 2); the
// factor F (p, q, r); X normal; the continuous SNP S; Y on A, X and F; Z on
// G and S.
StudyData makeStudy() {
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> u(0, 1);
    std::normal_distribution<double> normal(0, 1);
    auto pick = [&](std::vector<double> p) {
        double x = u(rng);
        for (size_t k = 0; k < p.size(); ++k)
            if ((x -= p[k]) < 0) return k;
        return p.size() - 1;
    };
    StudyData s;
    for (int i = 1; i <= 5000; ++i) {
        const size_t a = pick({0.3, 0.3, 0.4});
        const size_t b = pick({a == 0 ? 0.8 : a == 1 ? 0.4 : 0.15, 1});
        const size_t g = pick({0.25, 0.5, 0.25});
        const size_t f = pick({0.35, 0.35, 0.3});
        const size_t snp = pick({0.3, 0.5, 0.2});
        const double x = 3 + 2 * normal(rng);
        const double y = 5 + 3.0 * a + 1.5 * x + (f == 1 ? 3.0 : f == 2 ? -2.5 : 0.0) + normal(rng);
        const double z = 2 + 2.0 * g + 0.8 * snp + 0.7 * normal(rng);
        const std::string id = std::to_string(i) + " ";
        s.discrete += id + "abc"[a] + " " + "xy"[b] + "\n";
        s.snps += id + std::to_string(g) + "\n";
        s.factors += id + "pqr"[f] + "\n";
        s.continuous += id + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
        s.cSnps += id + std::to_string(snp) + "\n";
    }
    return s;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Compares a posteriors file with the one fitted to the simulated data, line
// by line: the same text, numbers within the tolerances. The original's
// factor lines ("  FACTOR: q") have no counterpart: in a parameter file the
// factor's indicators are continuous variables of their own.
void expectSameDistributions(const std::string& original, const std::string& refitted) {
    std::vector<std::string> a = lines(original), b = lines(refitted);
    std::erase_if(a, [](const std::string& l) { return l.rfind("  FACTOR: ", 0) == 0; });
    ASSERT_EQ(a.size(), b.size()) << refitted;
    unsigned probabilities = 0, regressionNumbers = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        const std::vector<std::string> wa = words(a[k]), wb = words(b[k]);
        ASSERT_EQ(wa.size(), wb.size()) << a[k] << " | " << b[k];
        if (wa.empty() || wa[0] == "Mean:") continue;
        const bool regression = wa[0] == "Intercept:" || wa[0] == "Coefficients:" || wa[0] == "Variance:";
        for (size_t w = 0; w < wa.size(); ++w) {
            char* end = nullptr;
            const double x = std::strtod(wa[w].c_str(), &end);
            if (*end != '\0') {
                EXPECT_EQ(wa[w], wb[w]) << "line " << k + 1 << ": " << a[k];
                continue;
            }
            const double y = std::stod(wb[w]);
            if (regression) {
                EXPECT_NEAR(y, x, 0.02 * std::fabs(x)) << "line " << k + 1 << ": " << a[k] << " | " << b[k];
                ++regressionNumbers;
            } else {
                EXPECT_NEAR(y, x, 0.01) << "line " << k + 1 << ": " << a[k] << " | " << b[k];
                ++probabilities;
            }
        }
    }
    // A 3 + B 6 + G 3 probabilities; X, S, F(q), F(r) 2 each, Y 3 x 5, Z 3 x 3.
    EXPECT_EQ(probabilities, 12u);
    EXPECT_EQ(regressionNumbers, 8u + 15u + 9u);
}

TEST(SimulationRoundTrip, ParametersFittedToSimulatedDataMatchTheFile) {
    ScratchDir dir;
    const StudyData s = makeStudy();
    dir.write("d.dat", s.discrete);
    dir.write("g.dat", s.snps);
    dir.write("f.dat", s.factors);
    dir.write("c.dat", s.continuous);
    dir.write("s.dat", s.cSnps);
    dir.write("net.txt", "[A][G][F][X][S][B|A][Y|A:F:X][Z|G:S]\n");
    RunResult fit = runTarnwick(
        {"-input-data", "-input-data-file", "d.dat", "-input-data-discrete", "-input-data-ids", "1",
         "-input-data", "-input-data-file", "g.dat", "-input-data-discrete-snp2", "-input-data-ids", "1",
         "-input-data", "-input-data-file", "f.dat", "-input-data-factor", "-input-data-ids", "1",
         "-input-data", "-input-data-file", "c.dat", "-input-data-cts", "-input-data-ids", "1",
         "-input-data", "-input-data-file", "s.dat", "-input-data-cts-snp2", "-input-data-ids", "1",
         "-input-network", "-input-network-file2", "net.txt", "-output-posteriors", "-output-posteriors-file",
         "original.dat"},
        dir);
    ASSERT_EQ(fit.status, 0) << fit.err;
    const std::string original = dir.read("original.dat");
    ASSERT_NE(original.find("CONTINUOUS NODE: F(q)\n  FACTOR: q\n"), std::string::npos) << original;
    ASSERT_NE(original.find("  Coefficients: F(q): "), std::string::npos) << original;

    RunResult simulated = runTarnwick({"-seed", "8", "-simulate-network-data", "-simulate-network-data-parameter-file",
                                       "original.dat", "-simulate-network-data-no-sims", "200000",
                                       "-output-posteriors", "-output-posteriors-file", "refitted.dat"},
                                      dir);
    ASSERT_EQ(simulated.status, 0) << simulated.err;
    // A continuous node's draws of 0 and 32767 give missing values, which
    // further individuals replace.
    EXPECT_NE(simulated.out.find("Number of simulations: 200000\n"), std::string::npos);
    expectSameDistributions(original, dir.read("refitted.dat"));
}

}  // namespace
}  // namespace tarnwick::testing
