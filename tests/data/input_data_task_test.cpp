// Loading text data files into the store, checked in-process.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;

// Runs the loading task on text files written to a scratch directory and compares the resulting
// store with literal values or with values worked out independently, often by strtod. Most tests
// pass through load, which wires a fresh context to a task, applies optional settings and runs the
// task; the variables are then looked up by name in the context's store. Loaded keeps context and
// task together because the task holds a pointer to the context. Inputs that must be refused are
// wrapped in EXPECT_FATAL with a pattern for the message.
struct Loaded {
    // Declared before the task so that it is destroyed after it; the task's pointer then stays
    // valid for the task's whole life.
    TaskContext context;
    InputDataTask task;
};

// The pair lives on the heap because the task stores the address of the context: returning the
// unique_ptr moves only the owner, not the objects. configure runs after the name, path and type
// are set, so it can override them, and before doTask, so its settings take effect. It is a plain
// function pointer, which only lambdas without captures convert to.
std::unique_ptr<Loaded> load(const std::string& path, InputDataType type, void (*configure)(InputDataTask&) = nullptr) {
    auto l = std::make_unique<Loaded>();
    l->task.name = "Task-1";
    l->task.dataFileName = path;
    l->task.dataFileType = type;
    if (configure) configure(l->task);
    l->task.context = &l->context;
    l->task.doTask();
    return l;
}

// The cast is unchecked: the name must belong to a variable stored as CtsData, which includes the
// indicator variables of a factor. Treat the reference as valid only while l is alive.
CtsData& cts(Loaded& l, const std::string& name) {
    return static_cast<CtsData&>(*l.context.allNodeData().getDataByName(name));
}

TEST(TextData, ContinuousValuesIdsAndMissing) {
    quietProcess();
    ScratchDir dir;
    // No ID column count is set here, so the first two columns are taken as identifiers and only x
    // and y become variables.
    std::string path = dir.write("d.dat", "ID1 ID2 x y\na 1 0.5 NA\nb 2 1.5 2.0\n");
    auto l = load(path, InputDataType::Cts);
    CtsData& x = cts(*l, "x");
    CtsData& y = cts(*l, "y");
    EXPECT_EQ(x.values, (std::vector<double>{0.5, 1.5}));
    EXPECT_TRUE(y.missing[0]);
    EXPECT_FALSE(y.missing[1]);
    EXPECT_EQ(y.values[1], 2.0);
    // Identifiers form one flat list, row after row. With two ID columns row r starts at index 2r,
    // so "b" of the second row is at index 2.
    EXPECT_EQ(l->context.allNodeData().individualIds, (std::vector<std::string>{"a", "1", "b", "2"}));
    EXPECT_EQ(l->context.allNodeData().idColumnNames, (std::vector<std::string>{"ID1", "ID2"}));
    EXPECT_EQ(l->task.numberOfVariables, 2u);
    // Inputs are numbered from 1 under the task's name, and each variable loaded carries the
    // number of its input.
    EXPECT_EQ(l->context.dataInputNumbers.at("Task-1"), 1u);
    EXPECT_EQ(x.dataInputNumber, 1u);

    // The same file with missing value 2: the second y is missing too.
    auto m = load(path, InputDataType::Cts, [](InputDataTask& t) { t.ctsMissingValue = 2; t.ctsMissingValueSet = true; });
    // The file spells the value "2.0" while the marker is 2, so the match is by number and not by
    // text.
    EXPECT_TRUE(cts(*m, "y").missing[1]);

    // A number too small for a double is a number (0 here), not a missing value.
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "blanks");
        std::string tiny = dir.write("tiny.dat", csv ? "ID1,ID2,x\na,1,1e-400\nb,2,-2.5e-330\n"
                                                     : "ID1 ID2 x\na 1 1e-400\nb 2 -2.5e-330\n");
        // Giving the lambda a pointer type lets it share one expression with nullptr, on which
        // load skips the configure step.
        void (*csvOn)(InputDataTask&) = [](InputDataTask& task) { task.csv = true; };
        auto t = load(tiny, InputDataType::Cts, csv ? csvOn : nullptr);
        EXPECT_FALSE(cts(*t, "x").missing[0]);
        EXPECT_FALSE(cts(*t, "x").missing[1]);
        EXPECT_EQ(cts(*t, "x").values[0], 0.0);
        // Both numbers lie below the smallest subnormal double, about 4.9e-324, and round to zero.
        // The second one rounds to minus zero, but EXPECT_EQ compares with ==, which treats both
        // zeros as equal, so the sign is not checked here.
        EXPECT_EQ(cts(*t, "x").values[1], std::strtod("-2.5e-330", nullptr));
    }

    // Fields that start as a plain decimal but go on are read whole: numbers
    // in any form strtod takes, anything else missing; the same with commas.
    const std::vector<std::string> fields = {"1.5x", "2.5e3", "-", "1.5.2", "+2", "-0.25", "007.50",
                                             "1234567890123456789", "0.1234567890123456789", "12.", "-.5", "5-"};
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "blanks");
        std::string text = csv ? "ID1,ID2,x,y\n" : "ID1 ID2 x y\n";
        // Each odd field sits between a valid identifier and a constant 7. The blank form follows
        // it with a tab and ends the row with a carriage return, so both must end a field without
        // becoming part of it.
        for (size_t i = 0; i < fields.size(); ++i)
            text += "a" + std::to_string(i) + (csv ? ",1," : " 1 ") + fields[i] + (csv ? ",7\n" : "\t7\r\n");
        void (*csvOn)(InputDataTask&) = [](InputDataTask& task) { task.csv = true; };
        auto t = load(dir.write("odd.dat", text), InputDataType::Cts, csv ? csvOn : nullptr);
        for (size_t i = 0; i < fields.size(); ++i) {
            char* end = nullptr;
            const double expected = std::strtod(fields[i].c_str(), &end);
            // A field is a number only if strtod stops at its very end. "2.5e3" is read whole as
            // 2500, "1.5x" stops at the x, and "-" converts nothing and leaves end on the minus
            // sign. An empty string would leave end on the terminator and pass for a number, hence
            // the first condition.
            const bool number = !fields[i].empty() && *end == '\0';
            EXPECT_EQ(cts(*t, "x").missing[i], !number) << fields[i];
            if (number) {
                EXPECT_EQ(cts(*t, "x").values[i], expected) << fields[i];
            }
            // The 7 shows that reading resumed at the right place: running past the odd field or
            // stopping inside it would disturb this column.
            EXPECT_EQ(cts(*t, "y").values[i], 7.0) << fields[i];
        }
    }
}

// Blanks at the end of the header line are no column, and blank lines
// before the first data line are skipped, as they are between rows.
TEST(TextData, TrailingBlanksAndBlankLinesAfterTheHeader) {
    quietProcess();
    ScratchDir dir;
    // Rows must have as many fields as the header. Counting the blank and tab after y as a fifth
    // column would stop the load at the first row, which has four fields.
    auto l = load(dir.write("d.dat", "A B x y \t\n\n  \na 1 2 3\nb 2 4 5\n"), InputDataType::Cts);
    EXPECT_EQ(cts(*l, "x").values, (std::vector<double>{2, 4}));
    EXPECT_EQ(cts(*l, "y").values, (std::vector<double>{3, 5}));
}

TEST(TextData, LastLineWithoutLineEndAndCarriageReturns) {
    quietProcess();
    ScratchDir dir;
    // A carriage return kept in the field would make "0.5\r" unreadable as a number and therefore
    // missing. The line holding nothing but a carriage return counts as blank and adds no row.
    auto l = load(dir.write("d.dat", "ID1 ID2 x\r\na 1 0.5\r\n\r\nb 2 7"), InputDataType::Cts);
    EXPECT_EQ(cts(*l, "x").values, (std::vector<double>{0.5, 7}));
    EXPECT_FALSE(cts(*l, "x").missing[1]);
}

TEST(TextData, DiscreteLevelsAndMarkers) {
    quietProcess();
    ScratchDir dir;
    auto l = load(dir.write("d.dat", "i x\n1 b\n2 a\n3 -\n4 b\n"), InputDataType::DiscreteSnpText, [](InputDataTask& t) {
        t.numberOfIdColumns = 1;
        t.discreteMissingValue = "-";
        // The prefix becomes part of the stored name, so column x has to be looked up as "p_x".
        t.variablePrefix = "p_";
    });
    auto& x = static_cast<DiscreteData&>(*l->context.allNodeData().getDataByName("p_x"));
    EXPECT_TRUE(x.isSnp);
    // Codes start at 1 in order of first appearance, and 0 is kept for missing: b, a, -, b gives
    // 1, 2, 0, and a is level 2 although it sorts before b.
    EXPECT_EQ(x.values[0], 1u);
    EXPECT_EQ(x.values[1], 2u);
    EXPECT_EQ(x.values[2], 0u);
    EXPECT_TRUE(x.missing[2]);
    EXPECT_EQ(x.getLevelName(2), "a");
}

// More one-character levels than the reader keeps side by side, levels of
// several characters, a one-character missing marker, a level that only
// starts like the marker, more levels than one byte codes (the codes widen
// while the file is read), an excluded column, and rows past the reader's
// blocks, blank- and comma-separated: codes follow first appearance in
// every column, and exactly the marker is missing.
TEST(TextData, DiscreteLevelsOfEveryLengthCodedByFirstAppearance) {
    quietProcess();
    ScratchDir dir;
    const std::vector<std::string> x0 = {"a", "b", "c", "d", "e", "f", "a", "?", "f", "e"};
    const std::vector<std::string> y0 = {"ab", "a", "?", "?x", "ab", "a", "b", "?", "?x", "abc"};
    const size_t rows = 700;
    std::vector<std::string> x, y, z, w;
    for (size_t r = 0; r < rows; ++r) {
        // Both 7 and 3 share no factor with the list length of 10, so each block of ten rows
        // visits every token of x, and the r / 10 term shifts the order from block to block.
        x.push_back(x0[(r * 7 + r / 10) % x0.size()]);
        y.push_back(y0[(r * 3 + r / 13) % y0.size()]);
        // 401 is prime, so the first 401 rows name different levels except where the marker
        // replaces them. That happens in 24 of these rows (5, 22, 39, ...), which leaves at least
        // 377 levels, more than the 255 nonzero codes of one byte.
        z.push_back(r % 17 == 5 ? "?" : cat("level", (r * 37) % 401));
        w.push_back(cat("w", r % 3));
    }
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "blanks");
        const char* sep = csv ? "," : " ";
        std::string text = cat("i", sep, "x", sep, "w", sep, "y", sep, "z\n");
        for (size_t r = 0; r < rows; ++r)
            text += cat(r, sep, x[r], sep, w[r], sep, y[r], sep, z[r], csv && r % 2 ? "\r\n" : "\n");
        // A lambda that captured csv could not become the function pointer load takes, so the
        // choice is made between two lambdas without captures.
        auto l = load(dir.write("d.dat", text), InputDataType::Discrete, csv ? [](InputDataTask& t) {
            t.numberOfIdColumns = 1;
            t.discreteMissingValue = "?";
            t.excludeVariables = {"w"};
            t.csv = true;
        } : [](InputDataTask& t) {
            t.numberOfIdColumns = 1;
            t.discreteMissingValue = "?";
            t.excludeVariables = {"w"};
        });
        // Variables are numbered from 1, and a lookup that finds nothing gives 0.
        EXPECT_EQ(l->context.allNodeData().findDataNumber("w"), 0u);
        for (const auto& [name, tokens] : {std::pair{"x", x}, std::pair{"y", y}, std::pair{"z", z}}) {
            SCOPED_TRACE(name);
            auto& d = static_cast<DiscreteData&>(*l->context.allNodeData().getDataByName(name));
            std::map<std::string, unsigned> expected;
            ASSERT_EQ(d.values.size(), rows);
            for (size_t r = 0; r < tokens.size(); ++r) {
                const bool missing = tokens[r] == "?";
                // The new code is computed before the insertion, so the first level gets 0 + 1 =
                // 1. Column x begins a, ?, e, b, f and is coded 1, 0, 2, 3, 4: the marker takes no
                // code and leaves no gap.
                if (!missing && !expected.count(tokens[r]))
                    expected.emplace(tokens[r], static_cast<unsigned>(expected.size() + 1));
                ASSERT_EQ(d.missing[r], missing) << r;
                ASSERT_EQ(d.values[r], missing ? 0u : expected.at(tokens[r])) << r;
            }
            // Comparing the whole map also rules out extra levels, such as an entry for the
            // marker, which the row checks would not reveal.
            EXPECT_EQ(d.getLevelCodes(), expected);
        }
    }
}

// Room for the rows is guessed from the first data line; a file whose later
// lines are far shorter holds many more rows than that guess, and all of
// them are read.
TEST(TextData, RowsBeyondTheGuessFromTheFirstLineAreAllRead) {
    quietProcess();
    ScratchDir dir;
    // The first data line has 44 characters and the later ones at most 9, so a row count based on
    // the first line's length comes out at less than a quarter of the 3000 rows.
    std::string text = "ID x y\nlongidentifier 0.125000000000 -1234.50000000\n";
    for (int r = 1; r < 3000; ++r) text += cat("i ", r % 7, ' ', -r, '\n');
    auto l = load(dir.write("d.dat", text), InputDataType::Cts, [](InputDataTask& t) { t.numberOfIdColumns = 1; });
    const CtsData& x = cts(*l, "x");
    const CtsData& y = cts(*l, "y");
    ASSERT_EQ(x.values.size(), 3000u);
    ASSERT_EQ(y.values.size(), 3000u);
    EXPECT_EQ(x.values[0], 0.125);
    EXPECT_EQ(y.values[0], -1234.5);
    for (int r = 1; r < 3000; ++r) {
        ASSERT_EQ(x.values[static_cast<size_t>(r)], r % 7) << r;
        ASSERT_EQ(y.values[static_cast<size_t>(r)], -r) << r;
    }
    EXPECT_EQ(x.missing.count() + y.missing.count(), 0u);
}

// A file of every kind of field, megabytes long, without ID columns (the
// first value starts its line and the file), in both separators: each value
// is what strtod reads from the whole field, bit for bit, a field it cannot
// read whole is missing, and the missing marker makes a value missing.
TEST(TextData, EveryValueIsWhatTheReferenceParserReads) {
    quietProcess();
    ScratchDir dir;
    // The fixed seed makes a given build produce the same table on each run, so a failing field
    // can be reproduced.
    std::mt19937_64 rng(17);
    // Cases where a shortcut could differ from strtod: 9007199254740993 is 2^53 + 1 and must be
    // rounded, 4.9e-324 is the smallest subnormal, and -0 has to keep its sign. "-9" and "-9.0"
    // are two spellings of the marker used below.
    const char* words[] = {"NA", "?", "-", ".", "1.2.3", "12abc", "--1", "-9", "-9.0", "1e5", "-2.5E-3", "4.9e-324",
                           "9007199254740993", "0.1", "-0", "00012.50", "123456789.123456789", ".5", "7."};
    const size_t columns = 57, rows = 4100;
    std::vector<std::vector<std::string>> table(rows, std::vector<std::string>(columns));
    char buf[64];
    for (auto& row : table)
        for (std::string& field : row) {
            // Cases 2 and 3 both fall to default, so about half the fields are plain decimals, a
            // quarter come from the word list and a quarter are printed with %g.
            switch (rng() % 4) {
                case 0:
                    field = words[rng() % (sizeof words / sizeof *words)];
                    break;
                case 1:
                    // The shift leaves 53 random bits, which a double holds exactly, and ldexp
                    // then scales them down by up to 2^59. Printing 1 to 17 significant digits
                    // gives short and long mantissas, some of them with an exponent.
                    std::snprintf(buf, sizeof buf, "%.*g", static_cast<int>(1 + rng() % 17),
                                  std::ldexp(static_cast<double>(rng() >> 11), -static_cast<int>(rng() % 60)));
                    field = buf;
                    break;
                default:
                    // Zero to eight decimals of a value up to 9999.999: 1234567 with two decimals
                    // becomes "1234.57". The sign is chosen apart from the value, so "-0.00" can
                    // occur as well.
                    std::snprintf(buf, sizeof buf, "%s%.*f", rng() % 2 ? "-" : "", static_cast<int>(rng() % 9),
                                  static_cast<double>(rng() % 10000000) / 1000.0);
                    field = buf;
            }
        }
    // No ID columns; commas or blanks; a missing value -9 or none.
    static void (*const kConfigure[2][2])(InputDataTask&) = {
        {[](InputDataTask& t) { t.numberOfIdColumns = 0; },
         [](InputDataTask& t) {
             t.numberOfIdColumns = 0;
             t.ctsMissingValue = -9;
             t.ctsMissingValueSet = true;
         }},
        {[](InputDataTask& t) {
             t.numberOfIdColumns = 0;
             t.csv = true;
         },
         [](InputDataTask& t) {
             t.numberOfIdColumns = 0;
             t.csv = true;
             t.ctsMissingValue = -9;
             t.ctsMissingValueSet = true;
         }}};
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "blanks");
        std::string text;
        for (size_t c = 0; c < columns; ++c) text += cat(c ? (csv ? "," : " ") : "", "v", c);
        text += "\n";
        for (size_t r = 0; r < rows; ++r) {
            // In the blank form every third row separates its fields by blank, tab, blank, and
            // such a run must count as one separator. With commas each separator is a single
            // character, since two in a row would enclose an empty field.
            for (size_t c = 0; c < columns; ++c) text += cat(c ? (csv ? "," : (r % 3 ? " " : " \t ")) : "", table[r][c]);
            text += r % 5 == 0 ? "\r\n" : "\n";
            // These lines hold only blanks and must add no row; the size checks below expect
            // exactly the rows of the table.
            if (!csv && r % 97 == 0) text += "  \n";
        }
        const std::string path = dir.write("all.dat", text);
        ASSERT_GT(text.size(), size_t{2} << 20);   // more than the reader's first read
        for (bool marker : {false, true}) {
            SCOPED_TRACE(marker ? "missing value -9" : "no missing value");
            // The two flags index the table as 0 or 1, the first for the separator and the second
            // for the missing marker.
            auto l = load(path, InputDataType::Cts, kConfigure[csv][marker]);
            for (size_t c = 0; c < columns; ++c) {
                const CtsData& v = cts(*l, cat("v", c));
                ASSERT_EQ(v.values.size(), rows);
                ASSERT_EQ(v.missing.size(), rows);
                for (size_t r = 0; r < rows; ++r) {
                    const std::string& field = table[r][c];
                    char* end = nullptr;
                    const double reference = std::strtod(field.c_str(), &end);
                    // No test for an empty field is needed: each field has at least one character,
                    // so if strtod converts nothing, end points at that character and not at the
                    // terminator.
                    const bool number = *end == '\0';
                    const bool missing = !number || (marker && reference == -9);
                    ASSERT_EQ(v.missing[r], missing) << field << " row " << r << " column " << c;
                    // A value that the marker made missing is still compared, so the -9 that was
                    // read has to stay in values beside its missing flag.
                    if (number) {
                        // Comparing bits tells -0 from 0 and catches an error in the last place of
                        // the mantissa.
                        ASSERT_EQ(std::bit_cast<uint64_t>(v.values[r]), std::bit_cast<uint64_t>(reference))
                            << field << " row " << r << " column " << c;
                    }
                }
            }
        }
    }
}

TEST(TextData, FactorsBecomeIndicatorVariables) {
    quietProcess();
    ScratchDir dir;
    // Levels in byte order: blue (reference), green (main variable), red (further variable).
    auto l = load(dir.write("d.dat", "ID1 ID2 z colour\na 1 1 red\nb 2 2 blue\nc 3 3 NA\nd 4 4 green\n"), InputDataType::Factor);
    AllNodeData& store = l->context.allNodeData();
    // The further indicator is numbered after both columns of the file, so z and colour keep the
    // numbers 1 and 2 and "colour red" gets 3.
    EXPECT_EQ(store.getDataNumber("z"), 1u);
    EXPECT_EQ(store.getDataNumber("colour"), 2u);
    EXPECT_EQ(store.getDataNumber("colour red"), 3u);
    CtsData& main = cts(*l, "colour");
    CtsData& red = cts(*l, "colour red");
    EXPECT_TRUE(main.isFactor);
    EXPECT_EQ(main.factorLevelName, "green");
    EXPECT_EQ(main.factorLevelNames, (std::map<unsigned, std::string>{{0, "blue"}, {1, "green"}, {2, "red"}}));
    EXPECT_TRUE(red.isFactorLevel);
    EXPECT_EQ(red.factorName, "colour");
    EXPECT_EQ(red.factorLevelName, "red");
    // The rows are red, blue, NA and green. Blue, the reference, is 0 in both variables, just like
    // the NA row; only the missing flag tells these two apart.
    EXPECT_EQ(main.values, (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(red.values, (std::vector<double>{1, 0, 0, 0}));
    EXPECT_TRUE(main.missing[2]);
    EXPECT_TRUE(red.missing[2]);
    // The group is looked up by the number of the main variable and lists only the further
    // indicators, not the main one.
    EXPECT_EQ(store.getFactorGroup(2), (std::vector<unsigned>{3}));
    // Columns of the file are counted here, not the indicators made from them.
    EXPECT_EQ(l->task.numberOfVariables, 2u);
}

// Many rows, levels that sort by their bytes (capitals and digits first, a
// byte above 0x7F last), levels first seen late, a missing marker and an
// excluded column, blank- and comma-separated (with a blank inside a
// level): every variable of a factor holds the indicator of its level, all
// 0 and missing where the token is missing.
TEST(TextData, FactorLevelsInByteOrderOverManyRows) {
    quietProcess();
    ScratchDir dir;
    const size_t rows = 450, columns = 3;
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "blanks");
        const std::vector<std::string> tokens = {"b", "B", "NA", "ab", "a", "\xff", csv ? "a b" : "a_b", "10", "9"};
        std::vector<std::vector<std::string>> table(rows, std::vector<std::string>(columns));
        for (size_t r = 0; r < rows; ++r)
            for (size_t c = 0; c < columns; ++c) {
                // Column c draws from the first 3 + 3c tokens, the last of them only from row 300 on.
                const size_t choices = 3 + 3 * c - (r < 300 ? 1 : 0);
                // Column 0 holds only b and B until NA joins at row 300. In column 2 the late
                // token is "9", which sorts right after "10" and so becomes the main level
                // although hundreds of rows came before it.
                table[r][c] = tokens[(r * 7 + c * 5 + r / 11) % choices];
            }
        const char* sep = csv ? "," : " ";
        std::string text = cat("id", sep, "f0", sep, "skip", sep, "f1", sep, "f2\n");
        for (size_t r = 0; r < rows; ++r)
            text += cat("i", r, sep, table[r][0], sep, "x", sep, table[r][1], sep, table[r][2], "\n");
        auto l = load(dir.write("f.dat", text), InputDataType::Factor, csv ? [](InputDataTask& t) {
            t.numberOfIdColumns = 1;
            t.csv = true;
            t.excludeVariables = {"skip"};
        } : [](InputDataTask& t) {
            t.numberOfIdColumns = 1;
            t.excludeVariables = {"skip"};
        });
        AllNodeData& store = l->context.allNodeData();
        EXPECT_EQ(l->task.numberOfVariables, columns);
        EXPECT_EQ(store.findDataNumber("skip"), 0u);
        for (size_t c = 0; c < columns; ++c) {
            const std::string name = cat("f", c);
            SCOPED_TRACE(name);
            std::map<std::string, size_t> rank;   // std::string orders by unsigned bytes
            for (size_t r = 0; r < rows; ++r)
                if (table[r][c] != "NA") rank[table[r][c]] = 0;
            size_t k = 0;
            // The first pass collected the levels; this one numbers them in the map's sorted
            // order. Column 2 starts with "10" as 0, "9" as 1 and "B" as 2.
            for (auto& [level, at] : rank) at = k++;
            ASSERT_GE(rank.size(), 2u);
            // marks[m] belongs to the level of rank m + 1: the main variable has the bare column
            // name and rank 1, and the others append their level, as in "f2 B". Rank 0 is the
            // reference and has no variable, so the loop below starts at the third level.
            std::vector<const CtsData*> marks{&cts(*l, name)};
            for (auto it = std::next(rank.begin(), 2); it != rank.end(); ++it)
                marks.push_back(&cts(*l, name + " " + it->first));
            EXPECT_EQ(marks[0]->factorLevelName, std::next(rank.begin())->first);
            EXPECT_EQ(store.getFactorGroup(store.getDataNumber(name)).size(), marks.size() - 1);
            for (size_t r = 0; r < rows; ++r) {
                const bool missing = table[r][c] == "NA";
                const size_t level = missing ? 0 : rank.at(table[r][c]);
                for (size_t m = 0; m < marks.size(); ++m) {
                    ASSERT_EQ(marks[m]->missing[r], missing) << r;
                    // The condition covers the whole of !missing && level == m + 1. A missing row
                    // has the placeholder rank 0, which matches no variable either, as for the
                    // reference level.
                    ASSERT_EQ(marks[m]->values[r], !missing && level == m + 1 ? 1.0 : 0.0) << r << ' ' << m;
                }
            }
        }
    }
}

// A file whose every variable is left out still gives its identifiers.
TEST(TextData, EveryVariableExcluded) {
    quietProcess();
    ScratchDir dir;
    for (InputDataType type : {InputDataType::Cts, InputDataType::Discrete, InputDataType::Factor})
        for (bool csv : {false, true}) {
            SCOPED_TRACE(cat(static_cast<int>(type), csv ? " csv" : " blanks"));
            std::string text = csv ? "id,x,y\n" : "id x y\n";
            // One column is numeric and the other is text, so neither kind may slip into the store
            // under any of the three types.
            for (int r = 0; r < 300; ++r) text += cat("i", r, csv ? ",1,a\n" : " 1 a\n");
            auto l = load(dir.write("d.dat", text), type, csv ? [](InputDataTask& t) {
                t.numberOfIdColumns = 1;
                t.csv = true;
                t.excludeVariables = {"x", "y"};
            } : [](InputDataTask& t) {
                t.numberOfIdColumns = 1;
                t.excludeVariables = {"x", "y"};
            });
            EXPECT_EQ(l->task.numberOfVariables, 0u);
            // The store's size counts variables only; the identifiers are kept apart from them and
            // survive with no variable at all.
            EXPECT_EQ(l->context.allNodeData().size(), 0u);
            ASSERT_EQ(l->context.allNodeData().individualIds.size(), 300u);
            EXPECT_EQ(l->context.allNodeData().individualIds.back(), "i299");
        }
}

TEST(TextData, CsvFilesAndIncludeLists) {
    quietProcess();
    ScratchDir dir;
    // Blanks around a field do not belong to it, so " 2" and "5 " must be read as 2 and 5, while
    // "x6" is no number and becomes missing.
    std::string path = dir.write("d.csv", "ID,x,y,z\r\na,1, 2,3\r\nb,4,5 ,x6\r\n");
    auto l = load(path, InputDataType::Cts, [](InputDataTask& t) {
        t.numberOfIdColumns = 1;
        t.csv = true;
        // The list applies to variables only: the ID column is not named in it and is still read.
        t.includeVariables = {"y", "z"};
    });
    AllNodeData& store = l->context.allNodeData();
    EXPECT_EQ(store.findDataNumber("x"), 0u);
    EXPECT_EQ(cts(*l, "y").values, (std::vector<double>{2, 5}));
    EXPECT_TRUE(cts(*l, "z").missing[1]);
    EXPECT_EQ(store.individualIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(l->task.numberOfVariables, 2u);
}

struct BadFile {
    // Also used as the name of the generated test, so it must be unique and consist of letters,
    // digits and underscores, as GoogleTest requires.
    const char* name;
    std::string contents;
    InputDataType type;
    std::string message;   // matched against stderr as a regular expression
};

// GoogleTest finds this through the namespace of BadFile; without it a failing case would be shown
// as the raw bytes of the struct.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadTextData : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadTextData, StopsWithAMessage) {
    quietProcess();
    ScratchDir dir;
    const BadFile& c = GetParam();
    std::string path = dir.write("bad.dat", c.contents);
    EXPECT_FATAL(load(path, c.type), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadTextData,
    ::testing::Values(
        BadFile{"Empty", "", InputDataType::Cts, "There is a problem with the header of the data file: .*bad.dat!"},
        BadFile{"HeaderOnly", "A B x\n\n \n", InputDataType::Cts, "The data file .*bad.dat has a header line but no data line!"},
        BadFile{"EmptyFirstLine", "\nA B x\n", InputDataType::Cts, "There is a problem with the header of the data file"},
        BadFile{"FactorAllMissing", "A B f g\na 1 NA u\nb 2 NA v\n", InputDataType::Factor,
                "Error: Problem processing factors\nThe factor f of data file .*bad.dat has no value that is not missing "
                "\\(NA\\)!"},
        BadFile{"NumericHeader", "A B 1.5 y\na 1 2 3\n", InputDataType::Cts,
                "A header must be included in the data file!\n Found a number in the first line of .*bad.dat!"},
        // A ragged row would shift every later value into the wrong variable.
        BadFile{"MissingField", "A B x y\na 1 2 3\nb 2 4\nc 3 5 6\n", InputDataType::Cts,
                "Line 3 of data file .*bad.dat has 3 fields, but the header has 4!"},
        BadFile{"ExtraField", "A B x\na 1 2\nb 2 4 5\n", InputDataType::Discrete,
                "Line 3 of data file .*bad.dat has 4 fields, but the header has 3!"},
        BadFile{"ExtraNumbers", "A B x\na 1 2\nb 2 4 5 6\n", InputDataType::Cts,
                "Line 3 of data file .*bad.dat has 5 fields, but the header has 3!"},
        BadFile{"MissingIdentifier", "A B x\na 1 2\nb\n", InputDataType::Cts,
                "Line 3 of data file .*bad.dat has 1 fields, but the header has 3!"},
        BadFile{"DuplicateName", "A B x x\na 1 2 3\n", InputDataType::Cts, "Attempt to add variable \"x\" twice to the data set!"},
        BadFile{"AllMissingFactor", "A B f\na 1 NA\nb 2 NA\n", InputDataType::Factor, "Error: Problem processing factors"}),
    [](const ::testing::TestParamInfo<BadFile>& i) { return i.param.name; });

TEST(TextData, FileProblems) {
    quietProcess();
    ScratchDir dir;
    EXPECT_FATAL(load(dir.file("none.dat"), InputDataType::Cts), "Cannot read data file: .*none.dat!");
    // On Linux a directory can be opened for reading and fails only at the first read, so a
    // successful open is not enough to accept a path.
    EXPECT_FATAL(load(dir.path().string(), InputDataType::Cts), "Cannot read data file: ");
    EXPECT_FATAL(load("", InputDataType::Cts), "Data file not set!\n Set with -input-data-file myfile.dat");
    // The file itself is well formed, which leaves the unset type as the only reason to stop.
    EXPECT_FATAL(load(dir.write("d.dat", "a b c\n1 2 3\n"), InputDataType::NotSet),
                 "Data file type not set!\n Choose: -input-data-cts, -input-data-discrete or -input-data-snp");
    // Three columns by their commas, but one field: rows would have no
    // second identifier to take.
    EXPECT_FATAL(load(dir.write("blank.csv", " , ,A\n , ,z\n"), InputDataType::Cts, [](InputDataTask& t) { t.csv = true; }),
                 "There are 2 column IDs set, but only 1 column in the data file .*blank.csv!");
}

TEST(TextData, LongLinesAndOddBytes) {
    quietProcess();
    ScratchDir dir;
    std::string header = "A B", row1 = "a 1", row2 = "b 2";
    for (int i = 0; i < 20000; ++i) {
        header += " v" + std::to_string(i);
        // Bytes above 0x7F are negative where char is signed, so a reader that classifies or
        // indexes by plain char would go wrong on these fields.
        row1 += " \xff\xfe";
        row2 += " lev" + std::to_string(i % 3);
    }
    auto l = load(dir.write("d.dat", header + "\n" + row1 + "\n" + row2 + "\n"), InputDataType::Discrete);
    EXPECT_EQ(l->task.numberOfVariables, 20000u);
    auto& last = static_cast<DiscreteData&>(*l->context.allNodeData().getDataByName("v19999"));
    EXPECT_EQ(last.getLevelName(1), "\xff\xfe");
    // The first row gives every column its level 1. The last column has i = 19999, and 19999 % 3
    // is 1, so its second level is "lev1".
    EXPECT_EQ(last.getLevelName(2), "lev1");
}

// The file is read once, front to back, so a named pipe (or a process
// substitution such as <(zcat data.gz)) loads like a file: the header
// checks look ahead without reading the file again.
TEST(TextData, APipeLoadsLikeAFile) {
    quietProcess();
    ScratchDir dir;
    // If the reader closes the pipe before everything is written, the default action of SIGPIPE
    // would end the whole test process; ignored, it turns into a failed write.
    std::signal(SIGPIPE, SIG_IGN);
    std::string text = "ID x y\n";
    for (int r = 0; r < 40000; ++r) text += cat("i", r, ' ', r % 13, ".5 ", -r, '\n');
    for (bool csv : {false, true}) {
        SCOPED_TRACE(csv ? "csv" : "blanks");
        std::string body = text;
        if (csv)
            for (char& c : body)
                if (c == ' ') c = ',';
        const std::string fifo = dir.file(csv ? "pipe.csv" : "pipe.dat");
        // mkfifo fails if the path already exists, so the two rounds use different names.
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // Opening a pipe blocks until the other end is opened too, and a pipe buffers far less
        // than this text, so writing has to run beside load. The thread uses body and fifo by
        // reference and must be joined before they go out of scope.
        std::thread writer([&] {
            std::FILE* f = std::fopen(fifo.c_str(), "wb");
            if (!f) return;
            std::fwrite(body.data(), 1, body.size(), f);
            std::fclose(f);
        });
        auto l = load(fifo, InputDataType::Cts, csv ? [](InputDataTask& t) {
            t.numberOfIdColumns = 1;
            t.csv = true;
        } : [](InputDataTask& t) { t.numberOfIdColumns = 1; });
        // Joined before the ASSERT lines, which can return from the test early: destroying a
        // thread that is still joinable terminates the process.
        writer.join();
        const CtsData& x = cts(*l, "x");
        const CtsData& y = cts(*l, "y");
        ASSERT_EQ(x.values.size(), 40000u);
        EXPECT_EQ(l->context.allNodeData().individualIds.back(), "i39999");
        for (int r = 0; r < 40000; ++r) {
            // Halves are exact in binary, so equality is the right test here.
            ASSERT_EQ(x.values[static_cast<size_t>(r)], r % 13 + 0.5) << r;
            ASSERT_EQ(y.values[static_cast<size_t>(r)], -r) << r;
        }
    }
}

TEST(TextData, SecondFileMustListTheSameIndividuals) {
    quietProcess();
    ScratchDir dir;
    std::string first = dir.write("one.dat", "A B x\na 1 2\nb 2 3\n");
    std::string second = dir.write("two.dat", "A B y\na 1 2\nc 2 3\n");
    auto l = load(first, InputDataType::Cts);
    InputDataTask next;
    next.name = "Task-2";
    next.dataFileName = second;
    next.dataFileType = InputDataType::Cts;
    // Sharing the first task's context is what brings the two identifier lists together; load
    // would have made a fresh one. The files differ only in the second row, b against c.
    next.context = &l->context;
    EXPECT_FATAL(next.doTask(),
                 "The data IDs in file .*one.dat are different to those in file .*two.dat!");
}

TEST(VariableLists, IncludeAndExcludeRules) {
    quietProcess();
    ScratchDir dir;
    // These checks need neither a data file nor a context, since the lists are kept in the task
    // itself.
    InputDataTask t;
    EXPECT_TRUE(t.isIncluded("anything"));
    // The flag selects the kind of list: true reads names to include, false names to exclude. The
    // last name has no line end and still counts.
    t.readVariableList(dir.write("inc.txt", "x\ny"), true);
    EXPECT_TRUE(t.isIncluded("y"));
    EXPECT_FALSE(t.isIncluded("z"));
    EXPECT_EQ(t.variableListFileName, dir.file("inc.txt"));
    // The task already holds an include list, so reading an exclude list into it has to stop.
    EXPECT_FATAL(t.readVariableList(dir.write("exc.txt", "z\n"), false),
                 "You may not set include and exclude variables for one data file!");
    EXPECT_FATAL(t.readVariableList(dir.file("none.txt"), true),
                 "Cannot find include variables file: .*none.txt!");
    InputDataTask e;
    e.readVariableList(dir.write("exc2.txt", "z"), false);
    EXPECT_FALSE(e.isIncluded("z"));
    // With only an exclude list, a variable that is not named stays in, the reverse of the include
    // list above.
    EXPECT_TRUE(e.isIncluded("x"));
    // An empty include list would let every variable in.
    InputDataTask empty;
    EXPECT_FATAL(empty.readVariableList(dir.write("blank.txt", " \n\n"), true),
                 "The include variables file .*blank.txt names no variable!");
}

}  // namespace
}  // namespace tarnwick
