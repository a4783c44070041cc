// Bootstrap samples drawn into an analysis copy: the draws the generator
// gives, rows grouped by individual, missing individuals, the wide draw for
// more than 32768 individuals, and samples restricted to one individual per
// family.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "analyses/bootstrap_data.hpp"
#include "frame/random.hpp"
#include "network/network_test_store.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/network_copies.hpp"

namespace tarnwick::testing {
namespace {

// The generator's arithmetic, written out independently.
struct Lcg {
    uint32_t state;
    unsigned next() {
        state = state * 214013u + 2531011u;
        return (state >> 16) & 32767u;
    }
};

// Individual i (from 0) has x = i and d = level "L<i % 3>"; individuals in
// `missingX` have x missing.
struct Sample {
    TestStore t;
    Network* source = nullptr;
    Network* copy = nullptr;
    BootstrapData data;
    unsigned n;
    explicit Sample(unsigned individuals, const std::set<unsigned>& missingX = {}) : n(individuals) {
        std::vector<double> x;
        std::vector<std::string> d;
        for (unsigned i = 0; i < n; ++i) {
            x.push_back(missingX.count(i) ? std::nan("") : static_cast<double>(i));
            std::string level = "L";
            level += std::to_string(i % 3);
            d.push_back(level);
        }
        t.cts("x", 1, x);
        t.discrete("d", 2, d);
        auto net = t.networkOf({"x", "d"});
        net->setEdgeTypes({});
        net->buildExcludedIndividuals();
        source = net.get();
        t.context->addNetwork("source", std::move(net));
    }
    void setUp(bool includeMissing = false, double percentage = 0) {
        copy = &makeNetworkCopy(*t.context, *source, "T", true);
        setUpBootstrapData(data, *copy, *source, includeMissing, percentage);
    }
    const CtsData& x() { return static_cast<const CtsData&>(*t.store().getDataByName("T-x")); }
    const DiscreteData& d() { return static_cast<const DiscreteData&>(*t.store().getDataByName("T-d")); }
    // The individual in each present row of the copy (from its x).
    std::vector<unsigned> rows() {
        std::vector<unsigned> r;
        for (size_t k = 0; k < x().values.size(); ++k)
            if (!x().missing[k]) r.push_back(static_cast<unsigned>(x().values[k]));
        return r;
    }
};

TEST(BootstrapSample, DrawsTheGeneratorGivesGroupedByIndividual) {
    Sample s(10);
    s.setUp();
    EXPECT_EQ(s.data.sampleSize, 10u);
    EXPECT_EQ(s.data.completeCount, 10u);
    seedRandom(77);
    drawBootstrapSample(s.data, *s.copy);
    Lcg lcg{77};
    std::map<unsigned, unsigned> expected;
    for (int k = 0; k < 10; ++k) ++expected[lcg.next() % 10];
    std::vector<unsigned> rows;
    for (const auto& [i, count] : expected) rows.insert(rows.end(), count, i);
    EXPECT_EQ(s.rows(), rows);
    // Every variable follows the same individuals, codes and all.
    for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(s.d().values[k], rows[k] % 3 + 1);
    EXPECT_EQ(s.x().values.size(), 10u);
}

TEST(BootstrapSample, IndividualsWithMissingValuesAreLeftOutUnlessIncluded) {
    Sample s(8, {1, 4});
    s.setUp();
    EXPECT_EQ(s.data.completeCount, 6u);
    EXPECT_EQ(s.data.missingCount, 2u);
    EXPECT_EQ(s.data.sampleSize, 6u);
    std::set<unsigned> drawn;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        seedRandom(seed);
        drawBootstrapSample(s.data, *s.copy);
        const std::vector<unsigned> rows = s.rows();
        EXPECT_EQ(rows.size(), 6u);
        drawn.insert(rows.begin(), rows.end());
        // The rows after the sample stay missing: the copy covers 8 individuals.
        EXPECT_TRUE(s.x().missing[6] && s.x().missing[7] && s.d().missing[7]);
    }
    EXPECT_EQ(drawn, (std::set<unsigned>{0, 2, 3, 5, 6, 7}));

    // Included, every individual can be drawn; its missing value stays missing.
    Sample all(8, {1, 4});
    all.setUp(true, 100);
    EXPECT_EQ(all.data.sampleSize, 8u);
    std::set<size_t> missingRows;
    unsigned missingDrawn = 0;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        seedRandom(seed);
        EXPECT_TRUE(drawBootstrapSample(all.data, *all.copy));
        for (size_t k = 0; k < 8; ++k) missingDrawn += all.x().missing[k];
    }
    EXPECT_GT(missingDrawn, 0u);
}

TEST(BootstrapSample, PercentageSetsTheSampleSize) {
    Sample s(10);
    s.setUp(false, 25);
    EXPECT_EQ(s.data.sampleSize, 3u);   // trunc(2.5 + 0.5)
    seedRandom(5);
    drawBootstrapSample(s.data, *s.copy);
    EXPECT_EQ(s.rows().size(), 3u);
}

// With more than 32768 individuals, individuals beyond the first 32768 are
// drawn too (a single draw mod E never reaches them).
TEST(BootstrapSample, WideDrawReachesEveryIndividual) {
    Sample s(40000);
    s.setUp();
    seedRandom(3);
    drawBootstrapSample(s.data, *s.copy);
    const std::vector<unsigned> rows = s.rows();
    ASSERT_EQ(rows.size(), 40000u);
    EXPECT_GT(rows.back(), 32768u);
    Lcg lcg{3};
    std::map<unsigned, unsigned> expected;
    for (int k = 0; k < 40000; ++k) {
        const unsigned high = lcg.next();
        const unsigned low = lcg.next();
        ++expected[(high * 32768u + low) % 40000u];
    }
    std::vector<unsigned> want;
    for (const auto& [i, count] : expected) want.insert(want.end(), count, i);
    EXPECT_EQ(rows, want);
}

TEST(BootstrapSample, AtMostOneIndividualPerFamily) {
    Sample s(12, {11});
    ScratchDir dir;
    // Families of 3, 2, 1, 4 and 2 individuals; f5's only complete member is 10.
    std::string fam;
    const char* families[] = {"f1", "f1", "f1", "f2", "f2", "f3", "f4", "f4", "f4", "f4", "f5", "f5"};
    for (int i = 0; i < 12; ++i) fam += std::string(families[i]) + " p" + std::to_string(i) + " 0 0 1 -9\n";
    readFamilyFile(s.data, dir.write("f.fam", fam), s.t.store(), *s.source);
    EXPECT_EQ(s.data.familyCount, 5u);
    s.setUp();
    EXPECT_EQ(s.data.sampleSize, 5u);
    for (uint32_t seed = 1; seed < 60; ++seed) {
        seedRandom(seed);
        drawBootstrapSample(s.data, *s.copy);
        std::map<std::string, std::set<unsigned>> members;
        for (unsigned i : s.rows()) members[families[i]].insert(i);
        for (const auto& [family, individuals] : members) EXPECT_EQ(individuals.size(), 1u) << seed << " " << family;
        // Rows no draw filled are missing, never left over from an earlier sample.
        unsigned present = 0;
        for (size_t k = 0; k < 12; ++k) present += !s.x().missing[k];
        EXPECT_EQ(present, s.rows().size());
        EXPECT_LE(present, 5u);
    }
}

TEST(FamilyFile, Errors) {
    quietProcess();
    ScratchDir dir;
    Sample s(3);
    EXPECT_FATAL(readFamilyFile(s.data, dir.file("none.fam"), s.t.store(), *s.source),
                 "Cannot read family file: .*none.fam!");
    EXPECT_FATAL(readFamilyFile(s.data, dir.write("short.fam", "f1 p1 0 0 1\n"), s.t.store(), *s.source),
                 "Line 1 of family file .*short.fam has 5 fields, but a family file line has 6!");
    auto empty = s.t.bnlearn();
    EXPECT_FATAL(readFamilyFile(s.data, dir.write("ok.fam", "f1 p1 0 0 1 1\n"), s.t.store(), *empty),
                 "Network has no nodes!");
    // Two individuals in the file, three in the data: no family for the third.
    BootstrapData fewer;
    readFamilyFile(fewer, dir.write("two.fam", "f1 p1 0 0 1 1\nf2 p2 0 0 1 1\n"), s.t.store(), *s.source);
    s.data = fewer;
    s.setUp();
    s.data.sampleSize = 30;
    seedRandom(1);
    EXPECT_FATAL(drawBootstrapSample(s.data, *s.copy), "Problem finding family ID for individual: 3!");
    // IDs that differ from the data's are refused by the store.
    s.t.store().individualIds = {"f1", "p1", "f2", "p2", "f3", "p3"};
    EXPECT_FATAL(readFamilyFile(s.data, dir.write("other.fam", "f1 p1 0 0 1 1\nf2 p2 0 0 1 1\nf3 q3 0 0 1 1\n"),
                                s.t.store(), *s.source),
                 "The data IDs in file");
}

TEST(BootstrapSample, SourceWithoutNodesIsFatal) {
    quietProcess();
    Sample s(3);
    auto empty = s.t.bnlearn();
    BootstrapData data;
    auto copy = s.t.bnlearn();
    EXPECT_FATAL(setUpBootstrapData(data, *copy, *empty, false, 0), "Network has no nodes!");
}

}  // namespace
}  // namespace tarnwick::testing
