// Training samples drawn without replacement, against a plain list that
// removes each drawn position.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analyses/training_sample.hpp"
#include "data/data.hpp"
#include "frame/random.hpp"

namespace tarnwick {
namespace {

// The draws written out plainly: position (draw mod L) of the list of
// positions left, removed from it; two draws combined when L > 32768.
std::vector<char> plainDraw(size_t eligible, size_t count) {
    std::vector<size_t> left(eligible);
    for (size_t i = 0; i < eligible; ++i) left[i] = i;
    std::vector<char> drawn(eligible, 0);
    for (size_t k = 0; k < count; ++k) {
        size_t r = static_cast<size_t>(nextRandom());
        if (left.size() > 32768) r = r * 32768 + static_cast<size_t>(nextRandom());
        const size_t p = r % left.size();
        drawn[left[p]] = 1;
        left.erase(left.begin() + static_cast<std::ptrdiff_t>(p));
    }
    return drawn;
}

TEST(TrainingSample, DrawsTheSamePositionsAsAPlainList) {
    TrainingSampleDraw draw;
    for (auto [eligible, count] : {std::pair<size_t, size_t>{1, 1}, {10, 9}, {37, 33}, {1000, 900}, {40000, 36000}}) {
        seedRandom(12345);
        const std::vector<char> expected = plainDraw(eligible, count);
        seedRandom(12345);
        const std::vector<char>& got = draw.draw(eligible, count);
        EXPECT_EQ(got, expected) << eligible;
        size_t total = 0;
        for (char c : got) total += c;
        EXPECT_EQ(total, count);
    }
}

TEST(TrainingSample, ReachesLateIndividualsOfLargeStudiesEarly) {
    // With 100,000 eligible individuals, one draw of the generator alone
    // could only pick among the first 32,768 positions. A sample of 1,000
    // must reach the later individuals about in proportion.
    TrainingSampleDraw draw;
    seedRandom(7);
    const std::vector<char>& drawn = draw.draw(100000, 1000);
    size_t late = 0;
    for (size_t i = 32768; i < drawn.size(); ++i) late += drawn[i];
    EXPECT_GT(late, 600u);   // about 672 expected
    EXPECT_LT(late, 740u);
}

TEST(TrainingSample, WritesDrawnIndividualsInOrderAndFillsTheirGaps) {
    DiscreteData source("d", 1), copy("T-d", 1);
    for (const char* l : {"a", "b", "NA", "b", "a"}) source.addValue(l, std::string(l) == "NA");
    CtsData x("x", 1), xCopy("T-x", 1);
    for (double v : {1.5, double(NAN), 3.5, 4.5, 5.5}) x.addValue(v, std::isnan(v));
    for (int k = 0; k < 4; ++k) {
        copy.addCode(1, false);
        xCopy.addValue(0, false);
    }
    const std::vector<uint32_t> individuals{0, 1, 2, 3, 4};
    const std::vector<char> drawn{1, 1, 1, 0, 1};
    const std::pair<DiscreteData*, DiscreteData*> dp{&source, &copy};
    const std::pair<CtsData*, CtsData*> cp{&x, &xCopy};
    seedRandom(3);
    writeTrainingSample(individuals, drawn, {&dp, 1}, {&cp, 1});
    EXPECT_EQ(copy.values[0], 1u);
    EXPECT_EQ(copy.values[1], 2u);
    EXPECT_NE(copy.values[2], 0u);   // individual 3 was missing: an observed level
    EXPECT_EQ(copy.values[3], 1u);   // individual 5
    EXPECT_EQ(xCopy.values[0], 1.5);
    const double filled = xCopy.values[1];   // individual 2 was missing
    EXPECT_TRUE(filled == 1.5 || filled == 3.5 || filled == 4.5 || filled == 5.5);
    EXPECT_EQ(xCopy.values[2], 3.5);
    EXPECT_EQ(xCopy.values[3], 5.5);
}

}  // namespace
}  // namespace tarnwick

namespace tarnwick {
namespace {

TEST(TrainingSample, AMissingFactorTakesAllItsIndicatorsFromOneIndividual) {
    // Factor levels: a (0, 0), b (1, 0), c (0, 1); individuals 2 and 4 miss it.
    CtsData f("f", 1), fc("f c", 1), copyF("T-f", 1), copyFc("T-f c", 1);
    const double main[] = {1, NAN, 0, NAN, 0, 1}, level[] = {0, NAN, 1, NAN, 0, 0};
    for (int i = 0; i < 6; ++i) {
        f.addValue(main[i], std::isnan(main[i]));
        fc.addValue(level[i], std::isnan(level[i]));
        copyF.addValue(9, false);
        copyFc.addValue(9, false);
    }
    TrainingFactor factor{{&f, &fc}, {&copyF, &copyFc}, {0, 2, 4, 5}};
    const std::vector<uint32_t> individuals{0, 1, 2, 3, 4, 5};
    const std::vector<char> drawn(6, 1);
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        seedRandom(seed * 7919u);
        writeTrainingSample(individuals, drawn, {}, {}, {&factor, 1});
        for (size_t row = 0; row < 6; ++row) {
            const std::pair<double, double> v{copyF.values[row], copyFc.values[row]};
            EXPECT_TRUE(v == std::make_pair(0.0, 0.0) || v == std::make_pair(1.0, 0.0) || v == std::make_pair(0.0, 1.0))
                << "seed " << seed << " row " << row;
        }
        EXPECT_EQ(copyF.values[0], 1.0);
        EXPECT_EQ(copyFc.values[2], 1.0);
    }
}

}  // namespace
}  // namespace tarnwick
