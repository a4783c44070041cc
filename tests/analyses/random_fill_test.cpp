// The random fill at the end of imputation: observed values only, and a
// factor filled whole with one of its levels.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "analyses/random_fill.hpp"
#include "frame/random.hpp"
#include "network/network_test_store.hpp"

namespace tarnwick {
namespace {

using testing::TestStore;

// One indicator variable of the factor f.
void addIndicator(TestStore& t, const std::string& name, const std::vector<double>& v, bool main) {
    auto d = std::make_unique<CtsData>(name, 1);
    d->isFactor = main;
    d->isFactorLevel = !main;
    d->factorName = std::string(1, 'f');
    for (double x : v) d->addValue(x, std::isnan(x));
    t.store().addData(std::move(d));
}

TEST(RandomFill, AFactorGetsOneOfItsLevelsAndOtherValuesObservedOnes) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        TestStore t;
        // Factor f: reference a (0, 0), b (f = 1), c (f c = 1); individuals 4 and 5 miss it.
        addIndicator(t, std::string("f"), {0, 1, 0, NAN, NAN, 1}, true);
        addIndicator(t, std::string("f c"), {0, 0, 1, NAN, NAN, 0}, false);
        t.store().addFactorGroup("f", {"f c"});
        t.cts("x", 1, {1.5, NAN, 2.5, 3.5, 4.5, 5.5});
        t.discrete("d", 1, {"u", "v", "NA", "u", "u", "v"});
        auto network = t.networkOf({"f", "x", "d"});
        seedRandom(seed * 7919u);
        fillMissingAtRandom(*network);

        auto values = [&](const std::string& name) { return static_cast<CtsData*>(t.store().getDataByName(name)); };
        for (size_t i = 0; i < 6; ++i) {
            const std::pair<double, double> level{values("f")->values[i], values("f c")->values[i]};
            EXPECT_TRUE(level == std::make_pair(0.0, 0.0) || level == std::make_pair(1.0, 0.0) ||
                        level == std::make_pair(0.0, 1.0))
                << "seed " << seed << " individual " << i + 1;
            EXPECT_FALSE(values("f")->missing[i] || values("f c")->missing[i]);
        }
        const double x = values("x")->values[1];
        EXPECT_TRUE(x == 1.5 || x == 2.5 || x == 3.5 || x == 4.5 || x == 5.5) << x;
        const auto* d = static_cast<DiscreteData*>(t.store().getDataByName("d"));
        EXPECT_FALSE(d->missing[2]);
        EXPECT_TRUE(d->values[2] == 1 || d->values[2] == 2);
    }
}

}  // namespace
}  // namespace tarnwick
