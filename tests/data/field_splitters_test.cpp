// The fields of a line found 64 bytes at a time against the plain splitters.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "data/blank_fields.hpp"
#include "data/line_reader.hpp"
#include "data/separated_fields.hpp"

namespace tarnwick {
namespace {

void expectSameFields(const FieldOffsets& fields, const std::vector<std::string_view>& expected, std::string_view line) {
    ASSERT_EQ(fields.size(), expected.size()) << line;
    for (size_t i = 0; i < expected.size(); ++i) {
        // The same characters, and the same place in the line.
        EXPECT_EQ(fields.start(i), expected[i].data()) << i << ' ' << line;
        EXPECT_EQ(fields.field(i), expected[i]) << i << ' ' << line;
        EXPECT_EQ(fields.end(i), expected[i].data() + expected[i].size()) << i << ' ' << line;
    }
}

void expectSameBlankFields(std::string_view line) {
    std::vector<std::string_view> expected;
    splitBlankFields(line, expected);
    BlankFields fields;
    fields.split(line);
    expectSameFields(fields, expected, line);
}

void expectSameSeparatedFields(std::string_view line) {
    std::vector<std::string_view> expected;
    splitSeparatedFields(line, ',', expected);
    SeparatedFields fields(',');
    fields.split(line);
    expectSameFields(fields, expected, line);
}

// Lines whose fields end where a chunk ends, fill it exactly, or cross it.
std::vector<std::string> chunkEdges(char separator) {
    const std::string s(1, separator);
    return {
        std::string(63, 'x') + s + "y",
        std::string(64, 'x'),
        std::string(64, 'x') + s,
        std::string(63, s[0]) + "x",
        std::string(64, s[0]) + "x",
        std::string(200, 'x') + s + std::string(100, 'y'),
    };
}

TEST(BlankFields, SplitAsThePlainSplitter) {
    std::vector<std::string> cases = {
        "",
        " ",
        "a",
        "a b\tc",
        "  lead and trail \t ",
        "every\tblank\rkind\vof\fit",
        "a\nb",   // a line feed is no blank
        std::string("nul\0byte", 8),
        "\xff\xfe \x80 caf\xc3\xa9",
    };
    for (const std::string& line : chunkEdges(' ')) cases.push_back(line);
    for (const std::string& line : chunkEdges('\t')) cases.push_back(line);
    for (const std::string& line : cases) expectSameBlankFields(line);
    // As many fields as a line can hold: one character each.
    std::string many;
    for (int i = 0; i < 301; ++i) many += i % 2 ? " " : "7";
    expectSameBlankFields(many);
    expectSameBlankFields(many + "7");
}

TEST(SeparatedFields, SplitAsThePlainSplitter) {
    std::vector<std::string> cases = {
        "",
        ",",
        "\r",
        "a",
        "a,b,c",
        "a,b,c\r",
        "a,b,c\r\r",         // one carriage return goes, the next is text
        "a\r,b",             // inside the line it is text too
        ",,a,,b,,",
        " a , b\t,\tc ",     // blanks around fields are trimmed
        " , \t ,",           // fields of blanks are dropped
        "New York,a b c,  two  words ",   // blanks inside a field stay
        "x,y z",
        "every\vother\fcontrol\x01is text",
        "a\nb,c",
        std::string("nul\0byte,x", 10),
        "\xff\xfe,\x80, caf\xc3\xa9",
        std::string(62, 'x') + " ,y",
        std::string(63, 'x') + "\r",
        std::string(64, 'x') + "\r",
        std::string(63, ' ') + "x",
        std::string(70, 'a') + " " + std::string(70, 'b') + ",c",   // a blank inside a field across chunks
        std::string(64, 'a') + std::string(64, ' ') + ",b",
    };
    for (const std::string& line : chunkEdges(',')) cases.push_back(line);
    for (const std::string& line : cases) expectSameSeparatedFields(line);
    std::string many;
    for (int i = 0; i < 301; ++i) many += i % 2 ? "," : "7";
    expectSameSeparatedFields(many);
    expectSameSeparatedFields(many + "7");
}

// Random lines over the bytes that matter to each splitter, with one
// splitter reused over lines long and short, as the reader uses it.
TEST(FieldSplitters, RandomLinesOfEveryLength) {
    std::mt19937 rng(7);
    const char blankAlphabet[] = {'a', '1', '.', '-', ' ', ' ', '\t', '\r', '\v', '\f', '\n', '\0', '\x85', '\xa0'};
    const char separatedAlphabet[] = {'a', '1', '.', ',', ',', ',', ' ', ' ', '\t', '\r', '\v', '\n', '\0', '\xac'};
    BlankFields blankFields;
    SeparatedFields separatedFields(',');
    std::vector<std::string_view> expected;
    for (int i = 0; i < 6000; ++i) {   // 3,000 lines for each splitter
        const bool separated = i % 2;
        const char* alphabet = separated ? separatedAlphabet : blankAlphabet;
        std::string line(rng() % 300, ' ');
        // Some lines with no blank inside a field, the reader's usual case.
        const size_t letters = separated && i % 4 == 1 ? 6 : sizeof blankAlphabet;
        for (char& c : line) c = alphabet[rng() % letters];
        if (separated) {
            if (rng() % 2) line += '\r';
            splitSeparatedFields(line, ',', expected);
            separatedFields.split(line);
            expectSameFields(separatedFields, expected, line);
        } else {
            splitBlankFields(line, expected);
            blankFields.split(line);
            expectSameFields(blankFields, expected, line);
        }
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace tarnwick
