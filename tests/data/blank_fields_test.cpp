// The fields of a line found 64 bytes at a time against the plain splitter.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/blank_fields.hpp"
#include "data/line_reader.hpp"

namespace tarnwick {
namespace {

void expectSameFields(std::string_view line) {
    std::vector<std::string_view> expected;
    splitBlankFields(line, expected);
    BlankFields fields;
    fields.split(line);
    ASSERT_EQ(fields.size(), expected.size()) << line;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The same characters, and the same place in the line.
        EXPECT_EQ(fields.start(i), expected[i].data()) << i;
        EXPECT_EQ(fields.field(i), expected[i]) << i;
        EXPECT_EQ(fields.end(i), expected[i].data() + expected[i].size()) << i;
    }
}

TEST(BlankFields, SplitAsThePlainSplitter) {
    const std::string cases[] = {
        "",
        " ",
        "a",
        "a b\tc",
        "  lead and trail \t ",
        "every\tblank\rkind\vof\fit",
        "a\nb",   // a line feed is no blank
        std::string("nul\0byte", 8),
        "\xff\xfe \x80 caf\xc3\xa9",
        std::string(63, 'x') + " y",   // a field ending where a chunk ends
        std::string(64, 'x'),          // a line filling its chunk exactly
        std::string(64, 'x') + " ",
        std::string(63, ' ') + "x",
        std::string(64, ' ') + "x",
        std::string(200, 'x') + "\t" + std::string(100, 'y'),   // fields across chunks
    };
    for (const std::string& line : cases) expectSameFields(line);
    // As many fields as a line can hold: one character each.
    std::string many;
    for (int i = 0; i < 301; ++i) many += i % 2 ? " " : "7";
    expectSameFields(many);
    expectSameFields(many + "7");
}

TEST(BlankFields, RandomLinesOfEveryLength) {
    std::mt19937 rng(7);
    const char alphabet[] = {'a', '1', '.', '-', ' ', ' ', '\t', '\r', '\v', '\f', '\n', '\0', '\x85', '\xa0'};
    BlankFields reused;   // one splitter over lines long and short, as the reader uses it
    for (int i = 0; i < 3000; ++i) {
        std::string line(rng() % 300, ' ');
        for (char& c : line) c = alphabet[rng() % sizeof alphabet];
        expectSameFields(line);
        reused.split(line);
        std::vector<std::string_view> expected;
        splitBlankFields(line, expected);
        ASSERT_EQ(reused.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(reused.field(k), expected[k]);
    }
}

}  // namespace
}  // namespace tarnwick
