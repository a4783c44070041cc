// The imputation task keeps no per-fit list of excluded individuals: each
// fit of the training copy rebuilds the copy's list, which frees the list of
// the fit before, so the lists alive do not grow with the individuals
// imputed: the task leaves only the network's own list behind.

#include <gtest/gtest.h>

#include <cmath>

#include "data/data.hpp"
#include "frame/random.hpp"
#include "network/network_test_store.hpp"
#include "tasks/impute_network_data_task.hpp"

namespace tarnwick {
namespace {

using testing::TestStore;

// 80 individuals, two related continuous and two related discrete
// variables; individuals 0, 4, 8, ... (as many as `withMissing`) miss one value.
struct Imputed {
    explicit Imputed(size_t withMissing) {
        const size_t n = 80;
        std::vector<double> a, b;
        std::vector<std::string> d, e;
        for (size_t i = 0; i < n; ++i) {
            const double x = std::sin(static_cast<double>(i) * 1.7) * 3;
            a.push_back(x);
            b.push_back(2 * x + std::cos(static_cast<double>(i) * 0.9));
            d.push_back(x > 0 ? "p" : "q");
            e.push_back(i % 3 == 0 ? "r" : d.back() == "p" ? "s" : "t");
        }
        for (size_t k = 0; k < withMissing; ++k) {
            const size_t i = 4 * k;
            switch (k % 4) {
            case 0: a[i] = NAN; break;
            case 1: b[i] = NAN; break;
            case 2: d[i] = "NA"; break;
            default: e[i] = "NA"; break;
            }
        }
        t.cts("a", 1, a);
        t.cts("b", 1, b);
        t.discrete("d", 2, d);
        t.discrete("e", 2, e);
        t.context->addNetwork("net", t.networkOf({"a", "b", "d", "e"}));
        task.name = "impute";
        task.networkName = "net";
        task.context = t.context.get();
        task.showProgress = false;
        seedRandom(3);
        task.doTask();
    }
    size_t missingLeft() {
        size_t left = 0;
        for (const char* v : {"a", "b", "d", "e"}) left += t.store().getDataByName(v)->missing.count();
        return left;
    }
    TestStore t;
    ImputeNetworkDataTask task;
};

TEST(ImputeKeptLists, DoNotGrowWithTheIndividualsImputed) {
    const size_t before = Network::excludedListsAlive();
    Imputed few(3);
    const size_t afterFew = Network::excludedListsAlive();
    Imputed many(15);
    const size_t afterMany = Network::excludedListsAlive();
    EXPECT_EQ(few.task.individualsImputed, 3u);
    EXPECT_EQ(many.task.individualsImputed, 15u);
    EXPECT_EQ(few.missingLeft() + many.missingLeft(), 0u);
    EXPECT_EQ(afterFew - before, 1u);
    EXPECT_EQ(afterMany - afterFew, 1u);
    // The network's nodes read its own list: scoring it touches every one.
    Network& net = *many.t.context->getNetwork("net");
    EXPECT_EQ(net.nodes.begin()->second->excludedIndividuals, net.excludedIndividuals());
    EXPECT_TRUE(std::isfinite(net.calculateScore()));
}

}  // namespace
}  // namespace tarnwick
