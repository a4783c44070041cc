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
