/*
 * Checks the rules that the rest of the program relies on when it stores variables: level codes,
 * missing values, random draws, numbering by the store, and the bookkeeping of tasks. Variables
 * are filled value by value and then handed over to the store, which numbers them from 1 and
 * refuses a repeated name. Code 0 means missing or not found throughout, so real codes and numbers
 * start at 1. The draw tests depend on the exact sequence of the seeded generator, so adding or
 * reordering draws changes their results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "data/all_node_data.hpp"
#include "frame/output.hpp"
#include "frame/random.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;

// Missingness is passed as a separate flag, which this helper derives from the text "NA". The
// conversion to std::string makes that a comparison of the text and not of pointers.
std::unique_ptr<DiscreteData> discrete(const std::string& name, std::initializer_list<const char*> values) {
    auto d = std::make_unique<DiscreteData>(name, 1);
    for (const char* v : values) d->addValue(v, std::string(v) == "NA");
    return d;
}

TEST(DiscreteData, LevelCodesFollowFirstAppearance) {
    auto d = discrete("g", {"b", "a", "NA", "b"});
    ASSERT_EQ(d->values.size(), 4u);
    EXPECT_EQ(d->values[0], 1u);
    EXPECT_EQ(d->values[1], 2u);
    EXPECT_EQ(d->values[2], 0u);
    EXPECT_EQ(d->values[3], 1u);
    EXPECT_EQ(d->numberOfLevels(), 2u);
    EXPECT_EQ(d->getLevelName(1), "b");
    EXPECT_EQ(d->getLevelName(2), "a");
    EXPECT_FALSE(d->missing[0]);
    EXPECT_TRUE(d->missing[2]);
    EXPECT_EQ(d->findLevelCode("a"), 2u);
    // Missing entries create no level, so "NA" is not found and gives 0. Looking up a name never
    // fails here, while looking up an unused code is fatal.
    EXPECT_EQ(d->findLevelCode("NA"), 0u);
}

TEST(DiscreteData, UnknownLevelCodeIsFatal) {
    quietProcess();
    auto d = discrete("g", {"x"});
    // 0 marks a missing value and has no name, even though the variable has a level.
    EXPECT_FATAL(d->getLevelName(0), "Unable to find level name for a discrete name!");
}

// One byte holds codes up to 255. The 300 levels force wider storage partway through, and codes
// written before that must survive it, which is why the first value is checked too.
TEST(DiscreteData, CodesWidenBeyondOneByte) {
    DiscreteData d("many", 1);
    for (int i = 0; i < 300; ++i) d.addValue(std::to_string(i), false);
    EXPECT_EQ(d.values.width(), 2);
    EXPECT_EQ(d.values[0], 1u);
    EXPECT_EQ(d.values[299], 300u);
    EXPECT_EQ(d.getLevelName(300), "299");
}

// The name of a code follows every change of the levels: a name recoded,
// two names given one code (the first in name order names it), a code left
// without a name, and a table replaced whole.
TEST(DiscreteData, LevelNamesFollowRecoding) {
    quietProcess();
    auto d = discrete("g", {"b", "a", "c"});   // b 1, a 2, c 3
    // Moves c from 3 to 5 and leaves 3 without a name; the other codes are not closed up.
    d->setLevelCode("c", 5);
    EXPECT_EQ(d->getLevelName(5), "c");
    EXPECT_FATAL(d->getLevelName(3), "Unable to find level name for a discrete name!");
    // Code 1 now belongs to both b and z, and b comes first by name.
    d->setLevelCode("z", 1);
    EXPECT_EQ(d->getLevelName(1), "b");
    // With b gone from code 1, z is the only name left there.
    d->setLevelCode("b", 4);
    EXPECT_EQ(d->getLevelName(1), "z");
    EXPECT_EQ(d->getLevelName(4), "b");
    EXPECT_EQ(d->codeFor("new", false), 5u);   // the next code after 4 names, shared with c
    EXPECT_EQ(d->getLevelName(5), "c");
    // Names from before the replacement no longer count: two levels remain, although five names
    // were in the table.
    d->replaceLevelCodes({{"p", 2}, {"q", 1}});
    EXPECT_EQ(d->getLevelName(1), "q");
    EXPECT_EQ(d->getLevelName(2), "p");
    EXPECT_EQ(d->numberOfLevels(), 2u);
}

// With nothing observed to draw from, a discrete variable still returns code 1 although it has no
// such level, and a continuous one returns NaN. Neither is fatal.
TEST(RandomDraws, AllMissingVariables) {
    auto d = discrete("g", {"NA", "NA"});
    EXPECT_EQ(d->randomLevel(), 1u);
    CtsData c("c", 1);
    c.addValue(0, true);
    EXPECT_TRUE(std::isnan(c.randomNonMissingValue()));
}

TEST(RandomDraws, FollowTheGenerator) {
    // Codes 1 (x3) and 2 (x1): cumulative keys 0.75 -> 1 and 1.0 -> 2.
    auto d = discrete("g", {"a", "a", "a", "b"});
    seedRandom(1);   // draws 41, 18467, 6334, 26500: /32767 = 0.0013, 0.5636, 0.1933, 0.8087
    EXPECT_EQ(d->randomLevel(), 1u);
    EXPECT_EQ(d->randomLevel(), 1u);
    EXPECT_EQ(d->randomLevel(), 1u);
    // The first three draws lie below 0.75 and give level 1; 0.8087 is above it and gives level 2.
    EXPECT_EQ(d->randomLevel(), 2u);

    CtsData c("c", 1);
    for (double v : {10.0, 20.0, 30.0}) c.addValue(v, false);
    // The missing 99 must not be counted among the candidates. With four of them the first pick
    // would be 41 % 4 = 1, which is 20 and not 30.
    c.addValue(99, true);
    seedRandom(1);   // 41 % 3 = 2, 18467 % 3 = 2, 6334 % 3 = 1 (0-based picks among 10, 20, 30)
    EXPECT_EQ(c.randomNonMissingValue(), 30.0);
    EXPECT_EQ(c.randomNonMissingValue(), 30.0);
    EXPECT_EQ(c.randomNonMissingValue(), 20.0);
}

TEST(DataFlags, MissingFlagsAndImputedFlags) {
    quietProcess();
    CtsData c("c", 1);
    for (int i = 0; i < 3; ++i) c.addValue(i, i == 0);
    BitVector flags(3);
    flags.set(2, true);
    // Flags are combined with those already set: position 0 stays missing although its new flag is
    // false.
    c.addMissingFlags(flags);
    EXPECT_TRUE(c.missing[0]);
    EXPECT_FALSE(c.missing[1]);
    EXPECT_TRUE(c.missing[2]);
    c.resetImputedFlags();
    // The reset also gives the imputed flags one entry per value, all of them clear.
    EXPECT_EQ(c.imputed.size(), 3u);
    EXPECT_EQ(c.imputed.count(), 0u);

    // A length mismatch is logged and not fatal. Position 1 shows that the overlapping part is
    // still applied.
    BitVector shorter(2, true);
    c.addMissingFlags(shorter);   // reported, common positions combined
    EXPECT_TRUE(c.missing[1]);
    EXPECT_NE(processState().logBuffer.find("Problem setting missing data!"), std::string::npos);
}

TEST(AllNodeData, NumbersNamesAndErrors) {
    quietProcess();
    AllNodeData store;
    store.addData(discrete("a", {"x"}));
    store.addData(std::make_unique<CtsData>("b", 1));
    EXPECT_EQ(store.getDataNumber("a"), 1u);
    EXPECT_EQ(store.getDataNumber("b"), 2u);
    // The find functions answer an unknown name or number with 0 or an empty string; the get
    // functions below treat it as fatal.
    EXPECT_EQ(store.findDataNumber("zz"), 0u);
    EXPECT_EQ(store.findDataName(9), "");
    EXPECT_EQ(store.getDataName(2), "b");
    // The name alone decides: the new variable is of another type and has a different second
    // argument, yet it is refused.
    EXPECT_FATAL(store.addData(std::make_unique<CtsData>("a", 2)),
                 "Attempt to add variable \"a\" twice to the data set!");
    EXPECT_FATAL(store.getDataNumber("zz"),
                 "Attempt to find node data number of node data \"zz\", but no such data exists!\nHave you set too many ID");
    EXPECT_FATAL(store.getData(5), "Attempt to get node data but no such node data exists!");
    EXPECT_FATAL(store.getDataByName("q"), "Attempt to get node data \"q\", but no such data exists!");
    EXPECT_FATAL(store.replaceData(std::make_unique<CtsData>("q", 1)),
                 "Attempt to replace data \"q\" but it does not exist!");
    EXPECT_FATAL(store.deleteData(7), "Attempt to delete data but the node could not be found!");
}

TEST(AllNodeData, DeletingNeverLetsANewVariableTakeAnotherNumber) {
    AllNodeData store;
    store.addData(std::make_unique<CtsData>("a", 1));
    store.addData(std::make_unique<CtsData>("b", 1));
    store.deleteData(1);
    // One variable is left at this point, so numbering by count would give c the 2 that b still
    // holds. Numbers go on from the highest one given out, and c becomes 3.
    store.addData(std::make_unique<CtsData>("c", 1));
    EXPECT_EQ(store.getDataNumber("b"), 2u);
    EXPECT_EQ(store.getDataNumber("c"), 3u);
    EXPECT_EQ(store.getData(2)->name, "b");
}

TEST(AllNodeData, FactorGroups) {
    AllNodeData store;
    store.addData(std::make_unique<CtsData>("f", 1));
    store.addData(std::make_unique<CtsData>("f red", 1));
    store.addData(std::make_unique<CtsData>("f white", 1));
    store.addFactorGroup("f", {"f red", "f white"});
    EXPECT_EQ(store.getFactorGroup(1), (std::vector<unsigned>{2, 3}));
    // The group is found through the main variable only; asking with one of its indicators gives
    // an empty list.
    EXPECT_TRUE(store.getFactorGroup(2).empty());
    store.deleteData(1);
    // Deleting the main variable removes its group as well, so no list stays behind under its
    // number.
    EXPECT_TRUE(store.getFactorGroup(1).empty());
}

TEST(AllNodeData, CheckDataSizesNamesBothVariables) {
    quietProcess();
    AllNodeData store;
    auto a = std::make_unique<CtsData>("a", 1);
    a->addValue(1, false);
    a->addValue(2, false);
    auto b = std::make_unique<CtsData>("b", 1);
    b->addValue(1, false);
    store.addData(std::move(a));
    store.addData(std::move(b));
    EXPECT_FATAL(store.checkDataSizes(), "Variable a has 2 data entries, but variable b has 1!");
}

TEST(AllNodeData, IndividualIdsMustAgree) {
    quietProcess();
    AllNodeData store;
    // The first call stores the IDs and the file name; later calls only compare with them. That is
    // why one.dat is still named after two.dat has passed, and appears in both errors.
    store.setOrCheckIndividualIds("one.dat", {"a", "1", "b", "2"});
    store.setOrCheckIndividualIds("two.dat", {"a", "1", "b", "2"});
    EXPECT_EQ(store.idFileName, "one.dat");
    EXPECT_FATAL(store.setOrCheckIndividualIds("three.dat", {"a", "1", "c", "2"}),
                 "The data IDs in file one.dat are different to those in file three.dat!");
    EXPECT_FATAL(store.setOrCheckIndividualIds("four.dat", {"a", "1"}),
                 "The amount of ID data in file one.dat is different to that in file four.dat!");
}

TEST(JobSubset, SplitsIndividualsIntoJobs) {
    TaskContext context;
    auto d = std::make_unique<CtsData>("x", 1);
    for (int i = 0; i < 10; ++i) d->addValue(i, false);
    context.allNodeData().addData(std::move(d));
    // Ranges are 1-based and include both ends. 10 individuals over 3 jobs gives 3 each, and the
    // last job also takes the one left over: 7 to 10.
    const unsigned expected[3][2] = {{1, 3}, {4, 6}, {7, 10}};
    for (unsigned job = 1; job <= 3; ++job) {
        unsigned start = 0, end = 0;
        context.setJobSubset(job, 3, start, end);
        EXPECT_EQ(start, expected[job - 1][0]);
        EXPECT_EQ(end, expected[job - 1][1]);
    }
    quietProcess();
    unsigned s, e;
    EXPECT_FATAL(context.setJobSubset(4, 3, s, e),
                 "The job number, 4, may not be larger than the job total, 3");
}

TEST(TaskContext, DataInputNumbers) {
    quietProcess();
    TaskContext context;
    context.registerDataInput("first");
    context.registerDataInput("second");
    context.registerDataInput("third");
    // Inputs are numbered from 1 in the order of registration, and an unknown task name is fatal
    // instead of giving 0.
    EXPECT_EQ(context.getDataInputNumber("first"), 1u);
    EXPECT_EQ(context.getDataInputNumber("third"), 3u);
    EXPECT_FATAL(context.getDataInputNumber("nope"),
                 "Cannot find data input with task name nope!");
}

}  // namespace
}  // namespace tarnwick
