#pragma once
// A small study drawn from a known network, for the average-networks tests:
// discrete s (two levels), t following s, u on its own (three levels);
// continuous x, y following x, z on its own. Every 17th individual has x
// missing. The true skeleton is s-t and x-y.

#include <cstdint>
#include <sstream>
#include <string>

#include "support/test_support.hpp"

namespace tarnwick::testing {

struct BootstrapStudy {
    // Writes "discrete.dat" and "cts.dat" with `n` individuals into the directory.
    static void write(const ScratchDir& dir, int n, uint32_t seed = 2024) {
        uint32_t state = seed;
        auto uniform = [&state] {
            state = state * 1664525u + 1013904223u;
            return static_cast<double>(state >> 8) / 16777216.0;
        };
        auto noise = [&] { return uniform() + uniform() + uniform() + uniform() - 2.0; };
        std::ostringstream discrete, cts;
        discrete << "FID IID s t u\n";
        cts << "FID IID x y z\n";
        for (int i = 1; i <= n; ++i) {
            const int s = uniform() < 0.5 ? 1 : 0;
            const int t = uniform() < 0.85 ? s : 1 - s;
            const int u = static_cast<int>(uniform() * 3);
            const double x = noise();
            const double y = 1.5 * x + 0.6 * noise();
            const double z = noise();
            discrete << "f" << i << " i" << i << (s ? " yes" : " no") << (t ? " up" : " down") << " u" << u << "\n";
            cts << "f" << i << " i" << i << " ";
            if (i % 17 == 0) cts << "-9";
            else cts << x;
            cts << " " << y << " " << z << "\n";
        }
        dir.write("discrete.dat", discrete.str());
        dir.write("cts.dat", cts.str());
    }

    // The options that load the study.
    static std::vector<std::string> loadOptions() {
        return {"-input-data", "-input-data-name", "disc", "-input-data-file", "discrete.dat", "-input-data-discrete",
                "-input-data", "-input-data-name", "cont", "-input-data-file", "cts.dat", "-input-data-cts",
                "-input-data-cts-missing-value", "-9"};
    }
};

}  // namespace tarnwick::testing

#include <cstdlib>

#include <gtest/gtest.h>

namespace tarnwick::testing {

// Runs a shipped script of examples/cluster/ that splits the average of
// avg.par's bootstraps into 4 jobs and merges them, and checks that the
// merge wrote the files, report and log of a single run, byte for byte.
inline void expectSplitAverageMatchesSingleRun(const std::string& script) {
    const std::string scripts = std::string(TARNWICK_TEST_DATA) + "/../../examples/cluster/";
    ScratchDir dir;
    BootstrapStudy::write(dir, 150);
    dir.write("avg.par",
              "-log avg.log\n"
              "-input-data -input-data-name disc -input-data-file discrete.dat -input-data-discrete\n"
              "-input-data -input-data-name cont -input-data-file cts.dat -input-data-cts\n"
              "-input-data-cts-missing-value -9\n"
              "-average-networks -average-networks-bootstraps 10 -average-networks-jitter-restarts 1\n"
              "-average-networks-file ave.dat -average-networks-likelihood-file lik.dat\n"
              "-average-networks-igraph-file-prefix plot\n");
    RunResult single = runTarnwick({"-seed", "1", "avg.par"}, dir);
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string ave = dir.read("ave.dat"), lik = dir.read("lik.dat"), code = dir.read("plot.R");
    const std::string log = dir.read("avg.log");
    for (const char* f : {"ave.dat", "lik.dat", "plot.R", "avg.log"}) dir.write(f, "");

    const std::string command = "cd '" + dir.path().string() + "' && TARNWICK='" + TARNWICK_BINARY + "' " + scripts +
                                script + " avg.par 4 split > merge.out 2> merge.err";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("merge.err");
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(dir.exists("split." + std::to_string(i) + ".job")) << i;
    EXPECT_EQ(dir.read("ave.dat"), ave);
    EXPECT_EQ(dir.read("lik.dat"), lik);
    EXPECT_EQ(dir.read("plot.R"), code);
    auto withoutRunTime = [](const std::string& text) { return text.substr(0, text.rfind("\nRun time: ")); };
    EXPECT_EQ(withoutRunTime(dir.read("avg.log")), withoutRunTime(log));
    EXPECT_EQ(withoutRunTime(dir.read("merge.out")), withoutRunTime(single.out));
}

}  // namespace tarnwick::testing
