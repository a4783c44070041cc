// Reading a file a line at a time: looking ahead and coming back, across
// refills of the buffer.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/line_reader.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::ScratchDir;

TEST(LineReader, RewindHandsOutTheLinesAfterTheMarkAgain) {
    ScratchDir dir;
    // About 5 MB, more than the buffer's first fill, lines of every length,
    // and a last line without a line end.
    std::vector<std::string> lines;
    std::string text;
    for (size_t i = 0; text.size() < (size_t{5} << 20); ++i) {
        lines.push_back(std::string(i % 3 == 0 ? (i * 7919) % 40000 : i % 50, static_cast<char>('a' + i % 26)));
        text += lines.back() + (i % 11 == 0 ? "\r\n" : "\n");
        if (i % 11 == 0) lines.back() += '\r';
    }
    text.pop_back();
    if (text.back() == '\r') text.pop_back(), lines.back().pop_back();
    const std::string path = dir.write("lines.txt", text);

    for (size_t markAfter : {size_t{0}, size_t{1}, size_t{40}}) {
        SCOPED_TRACE(markAfter);
        LineReader reader;
        ASSERT_TRUE(reader.open(path));
        EXPECT_EQ(reader.regularFileBytes(), text.size());
        std::string_view line;
        for (size_t i = 0; i < markAfter; ++i) ASSERT_TRUE(reader.nextLine(line));
        reader.mark();
        // Look ahead to the end of the file, then read everything again.
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = markAfter; i < lines.size(); ++i) {
                ASSERT_TRUE(reader.nextLine(line)) << i;
                ASSERT_EQ(line, lines[i]) << i;
                ASSERT_EQ(reader.lineNumber(), i + 1);
            }
            EXPECT_FALSE(reader.nextLine(line));
            reader.rewind();
        }
        EXPECT_FALSE(reader.failed());
    }
}

TEST(LineReader, OnlyRegularFilesHaveASize) {
    LineReader reader;
    ASSERT_TRUE(reader.open("/dev/null"));
    EXPECT_EQ(reader.regularFileBytes(), 0u);
    std::string_view line;
    EXPECT_FALSE(reader.nextLine(line));
    ScratchDir dir;
    EXPECT_FALSE(reader.open(dir.path().string()));
}

}  // namespace
}  // namespace tarnwick
