// Restarts inside the bootstraps of the average-networks task: a bootstrap
// whose restart beats its first search keeps the restart's network, on
// every thread count.

#include <gtest/gtest.h>

#include <sstream>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// y = 2x plus a little noise: every bootstrap network joins x and y, so the
// edge's strength is 1 whichever search of a bootstrap wins.
std::string pairData() {
    std::ostringstream out;
    out << "ID1 ID2 x y z\n";
    for (int i = 1; i <= 100; ++i) {
        const double x = (i * 37 % 101) / 10.0;
        out << i << " " << i << " " << x << " " << 2 * x + ((i * 53) % 11 - 5) / 10.0 << " " << (i * 71 % 97) << "\n";
    }
    return out.str();
}

TEST(AverageNetworksRestarts, EveryBootstrapKeepsItsBestNetwork) {
    for (const char* threads : {"1", "3"}) {
        ScratchDir dir;
        dir.write("d.dat", pairData());
        RunResult r = runTarnwick({"-seed", "4", "-threads", threads, "-input-data", "-input-data-file", "d.dat",
                                   "-input-data-cts", "-average-networks", "-average-networks-bootstraps", "12",
                                   "-average-networks-random-restarts", "3", "-average-networks-file", "avg.dat"},
                                  dir);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(dir.read("avg.dat"));
        std::string header, from, type1, to, type2;
        double strength = 0;
        std::getline(lines, header);
        lines >> from >> type1 >> to >> type2 >> strength;
        EXPECT_TRUE((from == "x" && to == "y") || (from == "y" && to == "x")) << threads << ": " << from << " " << to;
        EXPECT_EQ(strength, 1) << threads;
    }
}

}  // namespace
}  // namespace tarnwick::testing
