// Writing node data files: the text files of discrete, factor and continuous
// columns, the PLINK binary fileset of the SNP nodes, individual ranges and
// jobs, and reading what was written back in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "data/all_node_data.hpp"
#include "data/node_data_writer.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "network/network_variables.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;

struct Session {
    TaskContext context;
    std::vector<std::unique_ptr<InputDataTask>> tasks;
    std::unique_ptr<Network> network;

    AllNodeData& store() { return context.allNodeData(); }

    void load(const std::string& path, InputDataType type, int idColumns = 2) {
        auto t = std::make_unique<InputDataTask>();
        t->name = cat("Task-", tasks.size() + 1);
        t->dataFileName = path;
        t->dataFileType = type;
        t->numberOfIdColumns = idColumns;
        t->context = &context;
        t->doTask();
        tasks.push_back(std::move(t));
    }

    NodeDataFilesWritten write(const std::string& prefix, bool binary, unsigned start = 0, unsigned end = 0,
                               unsigned job = 0) {
        if (!network) network = context.createNetworkFromData();
        return writeNodeData(*network->allNodeData, variablesToWrite(*network), prefix, binary, start, end, job);
    }
};

std::vector<double> values(Session& s, const std::string& name) {
    return static_cast<CtsData&>(*s.store().getDataByName(name)).values;
}

std::vector<bool> missing(Session& s, const std::string& name) {
    const BitVector& m = s.store().getDataByName(name)->missing;
    std::vector<bool> v;
    for (size_t i = 0; i < m.size(); ++i) v.push_back(m[i]);
    return v;
}

std::string bytes(std::initializer_list<unsigned> list) {
    std::string s;
    for (unsigned b : list) s += static_cast<char>(b);
    return s;
}

// Six significant digits in the default stream format: 1234567.89 is
// 1.23457e+06, -0.000123456789 is -0.000123457 (exponent -4 stays fixed),
// 1000000 is 1e+06, 100000 stays whole, 2.50 is 2.5, -0 keeps its sign.
TEST(NodeDataWriter, ContinuousNodesOnlyWriteTheContinuousFile) {
    quietProcess();
    ScratchDir dir;
    Session s;
    s.load(dir.write("d.dat", "ID1 ID2 x y\na 1 0.5 NA\nb 2 1234567.89 -0.000123456789\nc 3 1000000 -0\n"
                              "d 4 100000 2.50\n"),
           InputDataType::Cts);
    NodeDataFilesWritten w = s.write(dir.file("P"), false);
    EXPECT_TRUE(w.continuous);
    EXPECT_FALSE(w.discrete || w.snpDiscrete || w.snpCts || w.binaryFileset);
    EXPECT_EQ(dir.read("P-cts.dat"),
              "ID1 ID2 x y\na 1 0.5 NA\nb 2 1.23457e+06 -0.000123457\nc 3 1e+06 -0\nd 4 100000 2.5\n");
    EXPECT_FALSE(dir.exists("P-discrete.dat"));
    EXPECT_FALSE(dir.exists("P-SNPs-discrete.dat"));
    EXPECT_FALSE(dir.exists("P-SNPs-cts.dat"));

    // Binary SNPs asked for, but there is no SNP node: no fileset.
    w = s.write(dir.file("Q"), true);
    EXPECT_FALSE(w.binaryFileset);
    EXPECT_FALSE(dir.exists("Q.bed") || dir.exists("Q.bim") || dir.exists("Q.fam"));
    EXPECT_TRUE(w.continuous);
}

// A file wider and longer than one block of lines: every value as a default
// stream writes it, every line whole, across block boundaries (lines of a
// later block reuse the room of the earlier one) and many times the room a
// line starts with. Values of every magnitude and sign, some missing.
TEST(NodeDataWriter, WideContinuousFileMatchesTheStreamValueByValue) {
    quietProcess();
    ScratchDir dir;
    constexpr int kRows = 600, kColumns = 120;
    std::mt19937_64 rng(99);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::string input = "ID1 ID2", expected = "ID1 ID2";
    for (int c = 1; c <= kColumns; ++c) {
        input += cat(" x", c);
        expected += cat(" x", c);
    }
    input += '\n';
    expected += '\n';
    for (int i = 1; i <= kRows; ++i) {
        input += cat("a", i, " ", i);
        expected += cat("a", i, " ", i);
        for (int c = 1; c <= kColumns; ++c) {
            if (rng() % 13 == 0) {
                input += " NA";
                expected += " NA";
                continue;
            }
            const double x = normal(rng) * std::pow(10.0, static_cast<int>(rng() % 25) - 12);
            char text[32];
            std::snprintf(text, sizeof text, " %.17g", x);   // read back as the same double
            input += text;
            std::ostringstream stream;
            stream << ' ' << x;
            expected += stream.str();
        }
        input += '\n';
        expected += '\n';
    }
    Session s;
    s.load(dir.write("wide.dat", input), InputDataType::Cts);
    s.write(dir.file("W"), false);
    const std::string written = dir.read("W-cts.dat");
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin(), expected.end())
                                                .first -
                                            written.begin();
}

// One variable of each kind, all over the same four individuals.
void loadEveryKind(Session& s, const ScratchDir& dir) {
    s.load(dir.write("disc.dat", "ID1 ID2 g\na 1 u\nb 2 NA\nc 3 w\nd 4 u\n"), InputDataType::Discrete);
    s.load(dir.write("fac.dat", "ID1 ID2 colour\na 1 red\nb 2 blue\nc 3 NA\nd 4 green\n"), InputDataType::Factor);
    s.load(dir.write("cts.dat", "ID1 ID2 x\na 1 1.5\nb 2 NA\nc 3 -2\nd 4 7\n"), InputDataType::Cts);
    s.load(dir.write("snpc.dat", "ID1 ID2 c\na 1 0\nb 2 1\nc 3 2\nd 4 NA\n"), InputDataType::CtsSnpText);
    s.load(dir.write("snpd.dat", "ID1 ID2 s\na 1 1\nb 2 0\nc 3 2\nd 4 NA\n"), InputDataType::DiscreteSnpText);
    s.load(dir.write("snpf.dat", "ID1 ID2 f\na 1 2\nb 2 NA\nc 3 0\nd 4 1\n"), InputDataType::FactorSnpText);
}

TEST(NodeDataWriter, EveryKindOfColumnGoesToItsTextFile) {
    quietProcess();
    ScratchDir dir;
    Session s;
    loadEveryKind(s, dir);
    NodeDataFilesWritten w = s.write(dir.file("P"), false);
    EXPECT_TRUE(w.discrete && w.continuous && w.snpDiscrete && w.snpCts);
    EXPECT_FALSE(w.binaryFileset);
    // Discrete nodes, then factors, each factor once under its own name and
    // written back as the tokens it was read from.
    EXPECT_EQ(dir.read("P-discrete.dat"), "ID1 ID2 g colour\na 1 u red\nb 2 NA blue\nc 3 w NA\nd 4 u green\n");
    EXPECT_EQ(dir.read("P-cts.dat"), "ID1 ID2 x\na 1 1.5\nb 2 NA\nc 3 -2\nd 4 7\n");
    EXPECT_EQ(dir.read("P-SNPs-discrete.dat"), "ID1 ID2 s f\na 1 1 2\nb 2 0 NA\nc 3 2 0\nd 4 NA 1\n");
    EXPECT_EQ(dir.read("P-SNPs-cts.dat"), "ID1 ID2 c\na 1 0\nb 2 1\nc 3 2\nd 4 NA\n");
    EXPECT_FALSE(dir.exists("P.bed"));

    // A level index with no recorded name is written "?".
    static_cast<CtsData&>(*s.store().getDataByName("colour")).factorLevelNames.erase(2);
    s.write(dir.file("Q"), false);
    EXPECT_EQ(dir.read("Q-discrete.dat"), "ID1 ID2 g colour\na 1 u ?\nb 2 NA blue\nc 3 w NA\nd 4 u green\n");
}

// Codes written: v copies of allele 1, as the reader counts them: 2 -> 00,
// 1 -> 10, 0 -> 11, missing 01, for continuous values and for discrete (and
// SNP factor) levels named "0", "1", "2" alike. Individual 1 in bits 0-1.
TEST(NodeDataWriter, BinaryFilesetOfTheSnpNodes) {
    quietProcess();
    ScratchDir dir;
    Session s;
    loadEveryKind(s, dir);
    NodeDataFilesWritten w = s.write(dir.file("B"), true);
    EXPECT_TRUE(w.binaryFileset && w.discrete && w.continuous);
    EXPECT_FALSE(w.snpDiscrete || w.snpCts);
    EXPECT_FALSE(dir.exists("B-SNPs-discrete.dat") || dir.exists("B-SNPs-cts.dat"));
    // Continuous SNPs first at position 10; then discrete SNPs and SNP factors at 10, 20, ...
    EXPECT_EQ(dir.read("B.bim"), "1 c 0 10 1 2\n1 s 0 10 1 2\n1 f 0 20 1 2\n");
    // c = 0, 1, 2, NA: 11 10 00 01 -> 0b01'00'10'11 = 0x4B.
    // s = "1", "0", "2", NA: 10 11 00 01 -> 0b01'00'11'10 = 0x4E.
    // f = "2", NA, "0", "1": 00 01 11 10 -> 0b10'11'01'00 = 0xB4.
    EXPECT_EQ(dir.read("B.bed"), bytes({0x6C, 0x1B, 0x01, 0x4B, 0x4E, 0xB4}));
    EXPECT_EQ(dir.read("B.fam"), "a 1 0 0 1 0\nb 2 0 0 1 0\nc 3 0 0 1 0\nd 4 0 0 1 0\n");
    EXPECT_EQ(dir.read("B-discrete.dat"), "ID1 ID2 g colour\na 1 u red\nb 2 NA blue\nc 3 w NA\nd 4 u green\n");

    // Read back, every value v comes back as v.
    Session back;
    back.load(dir.file("B.bed"), InputDataType::CtsSnpBinary);
    EXPECT_EQ(back.store().individualIds, s.store().individualIds);
    EXPECT_EQ(values(back, "c"), (std::vector<double>{0, 1, 2, -9}));
    EXPECT_EQ(values(back, "s"), (std::vector<double>{1, 0, 2, -9}));
    EXPECT_EQ(values(back, "f"), (std::vector<double>{2, -9, 0, 1}));
    EXPECT_EQ(missing(back, "c"), (std::vector<bool>{false, false, false, true}));
    EXPECT_EQ(missing(back, "f"), (std::vector<bool>{false, true, false, false}));
}

TEST(NodeDataWriter, FiveIndividualsWriteTwoBytesPerSnp) {
    quietProcess();
    ScratchDir dir;
    Session s;
    s.load(dir.write("c.dat", "ID1 ID2 c\na 1 0\nb 2 1\nc 3 2\nd 4 NA\ne 5 1\n"), InputDataType::CtsSnpText);
    s.write(dir.file("B"), true);
    // The fifth code (10) alone in the low bits of the second byte.
    EXPECT_EQ(dir.read("B.bed"), bytes({0x6C, 0x1B, 0x01, 0x4B, 0x02}));

    // Individuals 2 to 5 only: 10 00 01 10 -> 0b10'01'00'10 = 0x92.
    s.write(dir.file("R"), true, 2, 5);
    EXPECT_EQ(dir.read("R.bed"), bytes({0x6C, 0x1B, 0x01, 0x92}));
    EXPECT_EQ(dir.read("R.fam"), "b 2 0 0 1 0\nc 3 0 0 1 0\nd 4 0 0 1 0\ne 5 0 0 1 0\n");
}

// A genotype file read as discrete SNPs and written out again: 0xD8 reads
// as "2", "1", missing, "0" and is written as the same byte, with the
// source .bim line and the .fam fields kept.
TEST(NodeDataWriter, DiscreteSnpsFromAGenotypeFileRoundTrip) {
    quietProcess();
    ScratchDir dir;
    dir.write("g.fam", "F1 I1 0 0 1 -9\nF2 I2 0 0 2 -9\nF3 I3 0 0 1 -9\nF4 I4 0 0 1 -9\n");
    dir.write("g.bim", "1 rs1 0 100 A G\n");
    dir.write("g.bed", bytes({0x6C, 0x1B, 0x01, 0xD8}));
    Session s;
    s.load(dir.file("g.bed"), InputDataType::DiscreteSnpBinary);
    s.write(dir.file("out"), true);
    EXPECT_EQ(dir.read("out.bed"), bytes({0x6C, 0x1B, 0x01, 0xD8}));
    EXPECT_EQ(dir.read("out.bim"), "1 rs1 0 100 A G\n");
    EXPECT_EQ(dir.read("out.fam"), "F1 I1 0 0 1 -9\nF2 I2 0 0 2 -9\nF3 I3 0 0 1 -9\nF4 I4 0 0 1 -9\n");
    s.write(dir.file("text"), false);
    EXPECT_EQ(dir.read("text-SNPs-discrete.dat"), "FAMID ID rs1\nF1 I1 2\nF2 I2 1\nF3 I3 NA\nF4 I4 0\n");
}

// A value that is not 0, 1 or 2 is not written as a homozygote: numbers go
// to the nearest of 0, 1, 2 and other level names are written missing, with
// one warning for the whole fileset.
TEST(NodeDataWriter, SnpValuesThatAreNotZeroOneOrTwoAreRoundedWithOneWarning) {
    quietProcess();
    ScratchDir dir;
    Session s;
    s.load(dir.write("c.dat", "ID1 ID2 c\na 1 0.4\nb 2 1.6\nc 3 -3\nd 4 7\ne 5 2\nf 6 NA\n"), InputDataType::CtsSnpText);
    s.load(dir.write("d.dat", "ID1 ID2 d\na 1 AA\nb 2 1.2\nc 3 0\nd 4 1.2\ne 5 NA\nf 6 2\n"), InputDataType::DiscreteSnpText);
    processState().logBuffer.clear();
    s.write(dir.file("R"), true);
    // c: 0 2 0 2 | 2 NA -> 11 00 11 00 | 00 01 -> 0x33 0x04.
    // d: NA 1 0 1 | NA 2 -> 01 10 11 10 | 01 00 -> 0xB9 0x01.
    EXPECT_EQ(dir.read("R.bed"), bytes({0x6C, 0x1B, 0x01, 0x33, 0x04, 0xB9, 0x01}));
    EXPECT_EQ(processState().logBuffer,
              cat("Warning: 6 SNP values that are not 0, 1 or 2 were rounded to the nearest of 0, 1 and 2, and 1 SNP "
                  "value that is not a number was written as missing in ", dir.file("R"), ".bed!\n"));
    // Exact values give no warning.
    processState().logBuffer.clear();
    s.write(dir.file("T"), true, 5, 6);
    EXPECT_EQ(processState().logBuffer, "");
}

// SNPs read from a fileset keep its lines; a text SNP beside them gets the
// generic line, and a second fileset over the same people leaves the .fam
// fields of the first.
TEST(NodeDataWriter, SourceFilesetLinesAreKeptBesideGenericOnes) {
    quietProcess();
    ScratchDir dir;
    dir.write("g.fam", "F1 I1 P1 M1 2 1.5\nF2 I2 0 0 1 -9\n");
    dir.write("g.bim", "7\trs7\t0.25\t700\tC\tT\n");
    dir.write("g.bed", bytes({0x6C, 0x1B, 0x01, 0x0B}));
    dir.write("h.fam", "F1 I1 0 0 0 0\nF2 I2 0 0 0 0\n");
    dir.write("h.bim", "X rsX 0 5 A G\n");
    dir.write("h.bed", bytes({0x6C, 0x1B, 0x01, 0x0E}));
    Session s;
    s.load(dir.file("g.bed"), InputDataType::CtsSnpBinary);
    s.load(dir.write("t.dat", "FAMID ID t\nF1 I1 1\nF2 I2 2\n"), InputDataType::CtsSnpText);
    s.load(dir.file("h.bed"), InputDataType::FactorSnpBinary);
    s.write(dir.file("out"), true);
    EXPECT_EQ(dir.read("out.bim"), "7 rs7 0.25 700 C T\n1 t 0 10 1 2\nX rsX 0 5 A G\n");
    EXPECT_EQ(dir.read("out.fam"), "F1 I1 P1 M1 2 1.5\nF2 I2 0 0 1 -9\n");
    EXPECT_EQ(dir.read("out.bed"), bytes({0x6C, 0x1B, 0x01, 0x0B, 0x02, 0x0E}));
}

TEST(NodeDataWriter, IndividualRangesAndJobs) {
    quietProcess();
    ScratchDir dir;
    std::string file = "ID1 ID2 x\n";
    for (int i = 1; i <= 10; ++i) file += cat("i", i, " ", i, " ", i * 10, "\n");
    Session s;
    s.load(dir.write("d.dat", file), InputDataType::Cts);
    auto rows = [](int from, int to) {
        std::string r;
        for (int i = from; i <= to; ++i) r += cat("i", i, " ", i, " ", i * 10, "\n");
        return r;
    };
    const std::string header = "ID1 ID2 x\n";

    s.write(dir.file("all"), false);
    EXPECT_EQ(dir.read("all-cts.dat"), header + rows(1, 10));

    s.write(dir.file("from3"), false, 3, 0);
    EXPECT_EQ(dir.read("from3-cts.dat"), header + rows(3, 10));

    // An end without a start counts from the first individual.
    s.write(dir.file("to5"), false, 0, 5);
    EXPECT_EQ(dir.read("to5-cts.dat"), header + rows(1, 5));

    // Jobs 1 to 3 of 3: 1-3 (with the header), 4-6 and 7-10 (without); joined they make the whole file.
    std::string joined;
    for (unsigned job = 1; job <= 3; ++job) {
        unsigned start = 0, end = 0;
        s.context.setJobSubset(job, 3, start, end);
        s.write(dir.file(cat("job", job)), false, start, end, job);
        joined += dir.read(cat("job", job, "-cts.dat"));
    }
    EXPECT_EQ(dir.read("job1-cts.dat"), header + rows(1, 3));
    EXPECT_EQ(dir.read("job2-cts.dat"), rows(4, 6));
    EXPECT_EQ(dir.read("job3-cts.dat"), rows(7, 10));
    EXPECT_EQ(joined, dir.read("all-cts.dat"));

    // A range past the last individual leaves the header alone.
    s.write(dir.file("past"), false, 11, 20);
    EXPECT_EQ(dir.read("past-cts.dat"), header);
}

TEST(NodeDataWriter, FamIdentifiersWhenTheStoreHasNotTwo) {
    quietProcess();
    ScratchDir dir;
    // No identifier columns: the .fam numbers the individuals, and the store takes those numbers.
    Session none;
    none.load(dir.write("c.dat", "c\n0\n2\n"), InputDataType::CtsSnpText, 0);
    none.load(dir.write("x.dat", "x\n1.5\n2.5\n"), InputDataType::Cts, 0);
    NodeDataFilesWritten w = none.write(dir.file("N"), true);
    EXPECT_TRUE(w.binaryFileset && w.continuous);
    EXPECT_EQ(dir.read("N.fam"), "1 1 0 0 1 0\n2 2 0 0 1 0\n");
    EXPECT_EQ(none.store().idColumnNames, (std::vector<std::string>{"FAMID", "ID"}));
    EXPECT_EQ(none.store().individualIds, (std::vector<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(dir.read("N-cts.dat"), "FAMID ID x\n1 1 1.5\n2 2 2.5\n");

    // One identifier column: numbers in the .fam, the store keeps its own.
    Session one;
    one.load(dir.write("o.dat", "id c\np 0\nq 1\n"), InputDataType::CtsSnpText, 1);
    one.write(dir.file("O"), true);
    EXPECT_EQ(dir.read("O.fam"), "1 1 0 0 1 0\n2 2 0 0 1 0\n");
    EXPECT_EQ(one.store().idColumnNames, (std::vector<std::string>{"id"}));
    one.write(dir.file("O"), false);
    EXPECT_EQ(dir.read("O-SNPs-cts.dat"), "id c\np 0\nq 1\n");
}

TEST(NodeDataWriter, AFileThatCannotBeCreatedStopsTheRun) {
    quietProcess();
    ScratchDir dir;
    Session s;
    s.load(dir.write("c.dat", "ID1 ID2 c\na 1 0\n"), InputDataType::CtsSnpText);
    EXPECT_FATAL(s.write(dir.file("no-such-dir/P"), false),
                 "Cannot create output file: .*no-such-dir/P-SNPs-cts\\.dat!");
    EXPECT_FATAL(s.write(dir.file("no-such-dir/P"), true),
                 "Cannot create output file: .*no-such-dir/P\\.bim!");
}

}  // namespace
}  // namespace tarnwick
