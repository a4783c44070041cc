// What the recall-and-precision estimate leaves in the data: the network's
// own variables with their real missing flags, factor level indicators
// included, and no variable of its simulated copies.

#include <gtest/gtest.h>

#include <sstream>

#include "data/all_node_data.hpp"
#include "support/test_support.hpp"
#include "tasks/impute_estimate_recall_precision_task.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

TEST(ImputeEstimatePattern, RestoresTheRealMissingFlagsOfEveryVariable) {
    testing::quietProcess();
    testing::ScratchDir dir;
    // A factor f of three levels (its main indicator and one further
    // indicator) and a continuous y that follows it; f is missing for
    // individuals 7, 14, ... and y for 5, 15, ....
    std::ostringstream factor, cts;
    factor << "ID1 ID2 f\n";
    cts << "ID1 ID2 y\n";
    const char* levels[] = {"low", "mid", "high"};
    for (int i = 1; i <= 90; ++i) {
        const int level = (i * 7) % 3;
        factor << i << " " << i << " " << (i % 7 == 0 ? "NA" : levels[level]) << "\n";
        cts << i << " " << i << " ";
        if (i % 10 == 5) cts << "NA"; else cts << level * 2 + ((i * 13) % 7) / 10.0;
        cts << "\n";
    }
    TaskContext context;
    auto load = [&](const std::string& name, const std::string& text, InputDataType type) {
        InputDataTask task;
        task.name = name;
        task.context = &context;
        task.dataFileName = dir.write(name + ".dat", text);
        task.dataFileType = type;
        task.initialise();
        task.doTask();
    };
    load("factor", factor.str(), InputDataType::Factor);
    load("cts", cts.str(), InputDataType::Cts);
    AllNodeData& store = context.allNodeData();
    ASSERT_EQ(store.size(), 3u);   // f, "f mid" (or another further level) and y

    std::vector<BitVector> before;
    for (const auto& [number, data] : store.all()) before.push_back(data->missing);

    ImputeEstimateRecallPrecisionTask task;
    task.name = "estimate";
    task.context = &context;
    task.initialise();
    task.doTask();

    EXPECT_EQ(task.individualsWithMissingData, 20u);   // 12 with f missing, 9 with y, 35 with both
    ASSERT_EQ(store.size(), 3u);
    size_t k = 0;
    for (const auto& [number, data] : store.all()) {
        EXPECT_EQ(data->missing, before[k]) << data->name;
        ++k;
    }
    EXPECT_FALSE(context.hasNetwork("s d dummy"));
    EXPECT_FALSE(context.hasNetwork("s d"));
    EXPECT_FALSE(context.hasNetwork("i "));
}

}  // namespace
}  // namespace tarnwick
