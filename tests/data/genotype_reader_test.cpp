// Reading PLINK binary filesets (.bed, .bim, .fam) into the store, checked
// in-process on filesets built byte by byte here.
//
// The .bed layout: 0x6C 0x1B 0x01, then per SNP ceil(N / 4) bytes, the
// first individual of each byte in bits 0-1. A 2-bit code (bit 1, bit 0)
// 00 reads as 2, 10 as 1, 11 as 0 and 01 as missing.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "data/all_node_data.hpp"
#include "data/packed_genotypes.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;

// No byte here is zero, so the literal converts to a string of all three. A header ending in 0x00,
// as in the IndividualMajor case below, needs an explicit length instead.
const std::string kBedHeader = "\x6C\x1B\x01";

// Each line has the six fields the reader asks for, with individuals numbered from 1: famOf(2)
// gives "f1 i1 0 0 1 -9" and "f2 i2 0 0 1 -9". The tests on identifiers rely on these names.
std::string famOf(unsigned individuals) {
    std::string fam;
    for (unsigned i = 1; i <= individuals; ++i) fam += cat("f", i, " i", i, " 0 0 1 -9\n");
    return fam;
}

// Positions count up from 100 in the order of the names, so the first SNP is at 100 and the second
// at 101. A name may be given twice, which the SnpNamedTwice case uses.
std::string bimOf(std::initializer_list<const char*> names) {
    std::string bim;
    unsigned position = 100;
    for (const char* n : names) bim += cat("1 ", n, " 0 ", position++, " A G\n");
    return bim;
}

// Writes stem.fam, stem.bim and stem.bed (the header, then `bytes`); returns the .bed path.
std::string writeFileset(const ScratchDir& dir, const std::string& fam, const std::string& bim, const std::string& bytes,
                         const std::string& header = kBedHeader, const std::string& stem = "g") {
    // The three files share one stem because a task is given only the .bed path and finds the
    // other two from it.
    dir.write(stem + ".fam", fam);
    dir.write(stem + ".bim", bim);
    return dir.write(stem + ".bed", header + bytes);
}

// Keeps a task together with the context it fills, so that a test can look at both after the run.
// The task holds a pointer into this object, which therefore must stay where it is while the task
// is in use.
struct Loaded {
    TaskContext context;
    InputDataTask task;
    AllNodeData& store() { return context.allNodeData(); }
    // The cast is unchecked: ask for a continuous variable only after a continuous or factor load,
    // and use discrete() only after a discrete one.
    CtsData& cts(const std::string& name) { return static_cast<CtsData&>(*store().getDataByName(name)); }
    DiscreteData& discrete(const std::string& name) { return static_cast<DiscreteData&>(*store().getDataByName(name)); }
};

// Runs one input task to its end and hands back its results. The hook is a plain function pointer,
// so only lambdas without captures fit; whatever they need must be a constant or written out
// inside them.
std::unique_ptr<Loaded> load(const std::string& bed, InputDataType type, void (*configure)(InputDataTask&) = nullptr) {
    // Made on the heap so that the address of the context, stored in the task below, stays valid
    // when the result is returned.
    auto l = std::make_unique<Loaded>();
    l->task.name = "Task-1";
    l->task.dataFileName = bed;
    l->task.dataFileType = type;
    // Runs after the defaults and before the task starts, so a test can override any setting made
    // above.
    if (configure) configure(l->task);
    l->task.context = &l->context;
    l->task.doTask();
    return l;
}

// Unpacks the flags so that they can be compared with a braced list and are printed one by one on
// a mismatch.
std::vector<bool> flags(const BitVector& bits) {
    std::vector<bool> v;
    for (size_t i = 0; i < bits.size(); ++i) v.push_back(bits[i]);
    return v;
}

// Reads through the index operator, so the result is the same whether the codes are held packed or
// a byte each.
std::vector<uint32_t> codes(const DiscreteData& d) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i < d.values.size(); ++i) v.push_back(d.values[i]);
    return v;
}

// A regular expression matching the text literally.
std::string literal(const std::string& text) {
    // Puts a backslash before each character that has a meaning in a pattern: "(.bed)" becomes
    // "\(\.bed\)". Line feeds pass through unchanged.
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// 0xD8 = 11 01 10 00: individuals 1-4 have the codes 00, 10, 01, 11,
// that is the genotypes 2, 1, missing, 0.
TEST(GenotypeReader, OneByteReadAsContinuousDiscreteAndFactorSnps) {
    quietProcess();
    ScratchDir dir;
    const std::string bed = writeFileset(dir, famOf(4), bimOf({"rs1"}), "\xD8");

    auto c = load(bed, InputDataType::CtsSnpBinary);
    CtsData& x = c->cts("rs1");
    EXPECT_TRUE(x.isSnp);
    EXPECT_EQ(x.dataInputNumber, 1u);
    // With no missing value configured, the third individual holds -9; the flag checked next is
    // what marks it as missing.
    EXPECT_EQ(x.values, (std::vector<double>{2, 1, -9, 0}));
    EXPECT_EQ(flags(x.missing), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(c->task.numberOfVariables, 1u);
    EXPECT_EQ(c->task.numberOfSubjects, 4u);
    // The entries are keyed by the place of the SNP in the .bim, counted from 1, so at(1) is the
    // first SNP.
    ASSERT_EQ(c->task.snpInfo.size(), 1u);
    EXPECT_EQ(c->task.snpInfo.at(1).chromosome, "1");
    EXPECT_EQ(c->task.snpInfo.at(1).name, "rs1");
    EXPECT_EQ(c->task.snpInfo.at(1).position, 100);
    EXPECT_EQ(c->store().idColumnNames, (std::vector<std::string>{"FAMID", "ID"}));
    // Identifiers lie in one flat list, family then individual, so four people give eight entries.
    EXPECT_EQ(c->store().individualIds, (std::vector<std::string>{"f1", "i1", "f2", "i2", "f3", "i3", "f4", "i4"}));
    EXPECT_EQ(c->store().idFileName, dir.file("g.fam"));
    // The number of the task's first input is filed under the task name that load() sets.
    EXPECT_EQ(c->context.dataInputNumbers.at("Task-1"), 1u);

    // Levels by first appearance: "2" = 1, "1" = 2, "0" = 3; missing is code 0.
    auto d = load(bed, InputDataType::DiscreteSnpBinary);
    DiscreteData& g = d->discrete("rs1");
    EXPECT_TRUE(g.isSnp);
    // The codes follow the genotypes 2, 1, missing, 0 and not their numeric order, so allele count
    // 2 has code 1 here and allele count 0 has code 3.
    EXPECT_EQ(codes(g), (std::vector<uint32_t>{1, 2, 0, 3}));
    EXPECT_EQ(flags(g.missing), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(g.numberOfLevels(), 3u);
    EXPECT_EQ(g.getLevelName(1), "2");
    EXPECT_EQ(g.getLevelName(2), "1");
    EXPECT_EQ(g.getLevelName(3), "0");

    // A factor: the main variable marks allele count 1, "rs1 2" marks 2; 0 is the reference.
    auto f = load(bed, InputDataType::FactorSnpBinary, [](InputDataTask& t) { t.ctsMissingValue = -1; });
    // One SNP becomes two indicator variables. The missing value is set to -1 for this load, which
    // shows that both columns take it from the task.
    CtsData& main = f->cts("rs1");
    CtsData& two = f->cts("rs1 2");
    EXPECT_EQ(f->store().getDataNumber("rs1"), 1u);
    EXPECT_EQ(f->store().getDataNumber("rs1 2"), 2u);
    EXPECT_TRUE(main.isSnp && main.isFactor && !main.isFactorLevel);
    EXPECT_TRUE(two.isSnp && two.isFactorLevel && !two.isFactor);
    EXPECT_EQ(main.factorName, "rs1");
    EXPECT_EQ(two.factorName, "rs1");
    EXPECT_EQ(main.factorLevelName, "1");
    EXPECT_EQ(two.factorLevelName, "2");
    // The main variable carries the names of all three levels, the reference 0 included, though
    // only levels 1 and 2 have a column.
    EXPECT_EQ(main.factorLevelNames, (std::map<unsigned, std::string>{{0, "0"}, {1, "1"}, {2, "2"}}));
    // Genotypes 2, 1, missing, 0 give 0, 1, -1, 0 here and 1, 0, -1, 0 in the second column. A 2
    // is marked only there, so a row never has a 1 in both.
    EXPECT_EQ(main.values, (std::vector<double>{0, 1, -1, 0}));
    EXPECT_EQ(two.values, (std::vector<double>{1, 0, -1, 0}));
    EXPECT_EQ(flags(main.missing), (std::vector<bool>{false, false, true, false}));
    EXPECT_EQ(flags(two.missing), (std::vector<bool>{false, false, true, false}));
    // The group of the main variable lists the number of the other column and leaves out its own.
    EXPECT_EQ(f->store().getFactorGroup(1), (std::vector<unsigned>{2}));
    EXPECT_EQ(f->task.numberOfVariables, 2u);
}

// Five individuals: two bytes per SNP, individual 5 in bits 0-1 of the
// second byte. The spare bits hold codes (10 = heterozygous, 01 = missing)
// that must neither become values, levels nor missing flags.
TEST(GenotypeReader, FiveIndividualsTakeTwoBytesPerSnpAndSpareBitsAreIgnored) {
    quietProcess();
    ScratchDir dir;
    // SNP 1: 0xD8 then 0b01010100: individual 5 has 00 (2).
    // SNP 2: 0x00 (four times 2) then 0b10101011: individual 5 has 11 (0).
    const std::string bed = writeFileset(dir, famOf(5), bimOf({"a", "b"}), std::string("\xD8\x54\x00\xAB", 4));

    auto c = load(bed, InputDataType::CtsSnpBinary);
    // The fifth value comes from the lowest two bits of 0x54, which are 00 and so read as 2. The
    // three 01 codes above them have no individual.
    EXPECT_EQ(c->cts("a").values, (std::vector<double>{2, 1, -9, 0, 2}));
    EXPECT_EQ(c->cts("b").values, (std::vector<double>{2, 2, 2, 2, 0}));
    EXPECT_EQ(flags(c->cts("a").missing), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_EQ(c->cts("a").missing.count(), 1u);   // the spare 01 codes set no flag
    EXPECT_EQ(c->cts("b").missing.count(), 0u);
    EXPECT_EQ(c->store().numberOfIndividuals(), 5u);

    auto d = load(bed, InputDataType::DiscreteSnpBinary);
    DiscreteData& b = d->discrete("b");
    // Four times 2 makes "2" the first level, and the 0 of individual 5 makes "0" the second.
    EXPECT_EQ(codes(b), (std::vector<uint32_t>{1, 1, 1, 1, 2}));
    EXPECT_EQ(b.numberOfLevels(), 2u);   // "2" and "0"; the spare 10 codes added no "1"
    // Zero is the answer for an unknown level. It cannot be mistaken for a real one, since levels
    // start at 1 and code 0 stands for missing.
    EXPECT_EQ(b.findLevelCode("1"), 0u);
    EXPECT_EQ(b.missing.count(), 0u);
}

// Every other SNP is dropped by an exclude list, every SNP but one by an
// include list; the bytes of dropped SNPs are skipped.
TEST(GenotypeReader, IncludeAndExcludeListsPickSnps) {
    quietProcess();
    ScratchDir dir;
    // Four individuals, one byte per SNP: r1 all 2 (0x00), r2 all 0 (0xFF), r3 0xD8, r4 all missing (0x55).
    const std::string bed = writeFileset(dir, famOf(4), bimOf({"r1", "r2", "r3", "r4"}), std::string("\x00\xFF\xD8\x55", 4));

    auto excluded = load(bed, InputDataType::CtsSnpBinary, [](InputDataTask& t) { t.excludeVariables = {"r1", "r3"}; });
    // The store answers 0 for a name it does not hold, as its numbers start at 1.
    EXPECT_EQ(excluded->store().findDataNumber("r1"), 0u);
    EXPECT_EQ(excluded->store().findDataNumber("r3"), 0u);
    // Had the byte of r1 not been stepped over, r2 would read 0x00 and be all 2 instead of all 0.
    EXPECT_EQ(excluded->cts("r2").values, (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(excluded->cts("r4").missing.count(), 4u);
    EXPECT_EQ(excluded->task.numberOfVariables, 2u);
    EXPECT_EQ(excluded->task.snpInfo.size(), 4u);   // the summary counts every SNP of the .bim

    // Only the third byte is wanted, so the right values show that two bytes were skipped before
    // it. The factor load then turns this one SNP into two variables.
    auto included = load(bed, InputDataType::FactorSnpBinary, [](InputDataTask& t) { t.includeVariables = {"r3"}; });
    EXPECT_EQ(included->store().size(), 2u);
    EXPECT_EQ(included->cts("r3").values, (std::vector<double>{0, 1, -9, 0}));
    EXPECT_EQ(included->cts("r3 2").values, (std::vector<double>{1, 0, -9, 0}));
    EXPECT_EQ(included->task.numberOfVariables, 2u);
}

// The file is called geno.xyz, so a reader that looked for ".bed" in the name would not find
// geno.fam and geno.bim. The files are written by hand because writeFileset always uses the ending
// .bed.
TEST(GenotypeReader, StemIsTheFileNameLessItsLastFourCharacters) {
    quietProcess();
    ScratchDir dir;
    dir.write("geno.fam", famOf(4));
    dir.write("geno.bim", bimOf({"rs1"}));
    std::string bed = dir.write("geno.xyz", kBedHeader + "\xD8");
    EXPECT_EQ(load(bed, InputDataType::CtsSnpBinary)->cts("rs1").values, (std::vector<double>{2, 1, -9, 0}));
}

// Chromosome codes as PLINK 1.9 takes them (checked with plink1.9 on a
// one-SNP fileset): numbers, X, Y, XY, MT and M in either case, with or
// without "chr". The code is kept as written.
TEST(GenotypeReader, ChromosomeCodesAreKeptAsText) {
    quietProcess();
    ScratchDir dir;
    // The lower-case "y" and the leading zero of "01" are there to show that nothing is normalised
    // on the way into snpInfo.
    const std::vector<std::string> chromosomes = {"0", "22", "23", "26", "X", "y", "XY", "MT", "M", "chrX", "chr7", "01"};
    std::string bim, bytes;
    for (size_t k = 0; k < chromosomes.size(); ++k) {
        // These lines are separated by tabs, unlike those of bimOf, and have a fractional third
        // field. Positions are 1000 * k + 1, so the SNP with k = 3 is at 3001 and a mix-up of rows
        // would show.
        bim += cat(chromosomes[k], "\ts", k, "\t0.5\t", 1000 * k + 1, "\tA\tC\n");
        // Appends a single zero character, the whole row of a SNP for three individuals. A string
        // literal would add nothing, since it would end at the zero.
        bytes += '\x00';
    }
    auto l = load(writeFileset(dir, famOf(3), bim, bytes), InputDataType::CtsSnpBinary);
    ASSERT_EQ(l->task.snpInfo.size(), chromosomes.size());
    for (size_t k = 0; k < chromosomes.size(); ++k) {
        EXPECT_EQ(l->task.snpInfo.at(static_cast<unsigned>(k + 1)).chromosome, chromosomes[k]);
        EXPECT_EQ(l->task.snpInfo.at(static_cast<unsigned>(k + 1)).position, static_cast<long long>(1000 * k + 1));
    }
}

TEST(GenotypeReader, BlankLinesAndCarriageReturnsInFamAndBim) {
    quietProcess();
    ScratchDir dir;
    // Holds a line with only a carriage return, one with only blanks, and a last line without a
    // line feed. If a blank line counted as an individual there would be more than four, and each
    // SNP would need two bytes where the .bed has one.
    const std::string fam = "f1 i1 0 0 1 -9\r\n\r\n  \nf2 i2 0 0 2 NA\r\nf3 i3 0 0 1 1\nf4 i4 0 0 1 2";
    const std::string bim = "\n1 rs1 0 -5 A G\r\n\n";
    auto l = load(writeFileset(dir, fam, bim, "\xD8"), InputDataType::CtsSnpBinary);
    EXPECT_EQ(l->task.numberOfSubjects, 4u);
    EXPECT_EQ(l->store().individualIds.back(), "i4");
    // The blank first line does not use up a number, so rs1 is still SNP 1. A negative position is
    // accepted and kept.
    EXPECT_EQ(l->task.snpInfo.at(1).position, -5);
    EXPECT_EQ(l->cts("rs1").values, (std::vector<double>{2, 1, -9, 0}));
}

TEST(GenotypeReader, BytesAfterTheLastSnpAreIgnoredWithAWarning) {
    quietProcess();
    ScratchDir dir;
    auto l = load(writeFileset(dir, famOf(4), bimOf({"rs1"}), std::string("\xD8\x00\x00", 3)), InputDataType::CtsSnpBinary);
    EXPECT_EQ(l->cts("rs1").values, (std::vector<double>{2, 1, -9, 0}));
    // Four individuals and one SNP need one byte after the header, and three were written, hence
    // the 2. The message is looked up as a part of the log, as more text follows it.
    EXPECT_NE(processState().logBuffer.find(cat("Warning: the binary pedigree file ", dir.file("g.bed"),
                                                " holds 2 bytes more than the 1 SNPs in ")),
              std::string::npos)
        << processState().logBuffer;
}

// A fileset larger than one read-ahead block (8 MiB): 40,000 individuals
// take 10,000 bytes per SNP, so SNPs 838 and 839 lie on either side of the
// first block boundary. Genotypes are compared with a plain decoding of the
// bytes written.
TEST(GenotypeReader, SnpsAcrossReadBlocksMatchAPlainDecoding) {
    quietProcess();
    ScratchDir dir;
    constexpr size_t kIndividuals = 40000, kSnps = 900, kBytesPerSnp = kIndividuals / 4;
    std::string bytes(kSnps * kBytesPerSnp, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
    std::string bim;
    for (size_t s = 1; s <= kSnps; ++s) bim += cat("2 s", s, " 0 ", s, " A G\n");
    // A block of 8 MiB is 8,388,608 bytes. SNP 839 starts 8,380,000 bytes into the genotypes and
    // takes 10,000, so the boundary falls inside it; its neighbours and the two ends of the file
    // are checked as well.
    const std::vector<size_t> picked = {1, 837, 838, 839, 840, 900};
    const std::string bed = writeFileset(dir, famOf(kIndividuals), bim, bytes);
    auto l = load(bed, InputDataType::DiscreteSnpBinary, [](InputDataTask& t) {
        // Must name the same SNPs as the list above. The hook cannot capture that list, so the
        // names are written out again.
        t.includeVariables = {"s1", "s837", "s838", "s839", "s840", "s900"};
    });
    // Indexed by the two bits as stored. Entry 1 is null because 01 means missing and has no level
    // name; the loop must handle that code before it looks here.
    const char* kValueOfCode[4] = {"2", nullptr, "1", "0"};
    for (size_t s : picked) {
        DiscreteData& d = l->discrete(cat("s", s));
        ASSERT_EQ(d.values.size(), kIndividuals);
        for (size_t i = 0; i < kIndividuals; ++i) {
            // SNPs count from 1 and individuals from 0. For SNP 838 and i = 5 this is byte 837 *
            // 10,000 + 1 = 8,370,001, and the code sits in its bits 2-3.
            const unsigned byte = static_cast<unsigned char>(bytes[(s - 1) * kBytesPerSnp + i / 4]);
            const unsigned code = (byte >> (2 * (i % 4))) & 3u;
            if (code == 1) {
                ASSERT_TRUE(d.missing[i]) << "SNP " << s << " individual " << i;
                ASSERT_EQ(d.values[i], 0u);
            } else {
                ASSERT_FALSE(d.missing[i]) << "SNP " << s << " individual " << i;
                // Names are compared and not codes, since the code of a genotype depends on which
                // one the SNP shows first.
                ASSERT_EQ(d.getLevelName(d.values[i]), kValueOfCode[code]) << "SNP " << s << " individual " << i;
            }
        }
    }
}

// 37 individuals take 10 bytes a SNP: the first eight are decoded 32
// individuals at a time, the last two byte by byte, and the three spare
// codes of the last byte (random here, 01 among them) belong to no one.
// Discrete and continuous SNPs agree with a plain decoding of every byte.
// Discrete SNPs are decoded on the threads, a thousand or so to a share:
// on 1 and 3 threads, held packed or one byte a code, every SNP (every
// third one excluded) is the same.
TEST(GenotypeReader, WordAndByteDecodingAgreeWithAPlainDecoding) {
    quietProcess();
    ScratchDir dir;
    constexpr size_t kIndividuals = 37, kSnps = 2600, kBytesPerSnp = 10;
    std::string bytes(kSnps * kBytesPerSnp, '\0');
    std::mt19937 rng(11);
    for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
    std::string bim;
    for (size_t s = 1; s <= kSnps; ++s) bim += cat("3 s", s, " 0 ", s, " A G\n");
    const std::string bed = writeFileset(dir, famOf(kIndividuals), bim, bytes);
    // Loaded once, before the settings below change, and compared with each of the three discrete
    // loads.
    auto continuous = load(bed, InputDataType::CtsSnpBinary);
    const char* kLevelOfCode[4] = {"2", nullptr, "1", "0"};
    const double kValueOfCode[4] = {2, -9, 1, 0};
    for (const auto& [threads, packed] : {std::pair{"1", true}, std::pair{"3", true}, std::pair{"3", false}}) {
        // Both settings are global to the process and must be in place before the load that they
        // are to affect.
        setThreadsOption(*parseThreadsValue(threads));
        setPackedGenotypes(packed);
        auto discrete = load(bed, InputDataType::DiscreteSnpBinary, [](InputDataTask& t) {
            // Excludes s3, s6 and so on up to s2598, 866 names in all, so dropped SNPs are spread
            // over every thread's share.
            for (size_t s = 3; s <= kSnps; s += 3) t.excludeVariables.insert(cat("s", s));
        });
        // Set back before the first assertion, because a failed ASSERT leaves the test at once and
        // would carry the settings into later tests.
        setThreadsOption(1);
        setPackedGenotypes(true);
        // Makes sure the load used the storage asked for; otherwise the packed and unpacked rounds
        // could pass while testing the same thing.
        ASSERT_EQ(discrete->discrete("s1").values.isPacked(), packed);
        // 2600 less 866 leaves 1734 variables.
        ASSERT_EQ(discrete->store().all().size(), kSnps - kSnps / 3) << threads;
        unsigned number = 0;
        for (size_t s = 1; s <= kSnps; ++s) {
            SCOPED_TRACE(::testing::Message() << "SNP " << s << ", -threads " << threads << (packed ? ", packed" : ""));
            const CtsData& c = continuous->cts(cat("s", s));
            if (s % 3 == 0) {
                EXPECT_EQ(discrete->store().findDataNumber(cat("s", s)), 0u);
                continue;
            }
            const DiscreteData& d = discrete->discrete(cat("s", s));
            // Numbers follow the order of the .bim without gaps for dropped SNPs: s1, s2 and s4
            // are 1, 2 and 3. This must hold even when several threads decode the SNPs.
            EXPECT_EQ(discrete->store().getDataNumber(cat("s", s)), ++number);
            std::map<std::string, unsigned> levels;   // in order of first appearance
            size_t missing = 0;
            for (size_t i = 0; i < kIndividuals; ++i) {
                SCOPED_TRACE(::testing::Message() << "individual " << i);
                const unsigned byte = static_cast<unsigned char>(bytes[(s - 1) * kBytesPerSnp + i / 4]);
                const unsigned code = (byte >> (2 * (i % 4))) & 3u;
                // Counts only the 37 real individuals. The flag counts are compared with it after
                // the loop, so a spare 01 code taken for a person would show there.
                missing += code == 1;
                ASSERT_EQ(d.missing[i], code == 1);
                ASSERT_EQ(c.missing[i], code == 1);
                ASSERT_EQ(c.values[i], kValueOfCode[code]);
                if (code == 1) {
                    ASSERT_EQ(d.values[i], 0u);
                } else {
                    ASSERT_EQ(d.getLevelName(d.values[i]), kLevelOfCode[code]);
                    // A level already present is left alone, so each keeps the number of its first
                    // appearance: genotypes 1, 1, 2 give "1" = 1 and "2" = 2. The size is read
                    // before the insertion, hence the + 1.
                    levels.emplace(kLevelOfCode[code], static_cast<unsigned>(levels.size() + 1));
                }
            }
            EXPECT_EQ(d.getLevelCodes(), levels);
            EXPECT_EQ(d.missing.count(), missing);
            EXPECT_EQ(c.missing.count(), missing);
        }
    }
}

// SNPs whose genotypes first appear in the same order have the same levels;
// a level given to one of them later leaves the others as they were.
TEST(GenotypeReader, SnpsWithTheSameLevelsKeepThemApartWhenOneChanges) {
    quietProcess();
    ScratchDir dir;
    // a and b: 0xD8, the genotypes 2, 1, missing, 0; c: 0xFF, all 0.
    auto l = load(writeFileset(dir, famOf(4), bimOf({"a", "b", "c"}), "\xD8\xD8\xFF"), InputDataType::DiscreteSnpBinary);
    DiscreteData& a = l->discrete("a");
    DiscreteData& b = l->discrete("b");
    const std::map<std::string, unsigned> levels = {{"2", 1}, {"1", 2}, {"0", 3}};
    EXPECT_EQ(a.getLevelCodes(), levels);
    EXPECT_EQ(b.getLevelCodes(), levels);
    // The same genotype has another code in another SNP: "0" is 1 here but 3 in a and b.
    EXPECT_EQ(l->discrete("c").getLevelCodes(), (std::map<std::string, unsigned>{{"0", 1}}));
    EXPECT_EQ(a.getLevelName(1), "2");
    // From here on a and b must differ. If they hold their levels in common, this write has to
    // give a its own copy first.
    a.setLevelCode("3", 4);
    EXPECT_EQ(a.numberOfLevels(), 4u);
    EXPECT_EQ(a.getLevelName(4), "3");
    EXPECT_EQ(b.getLevelCodes(), levels);
    EXPECT_EQ(b.findLevelCode("3"), 0u);
    // A known name returns its code and adds nothing, so b still has three levels at the next
    // call.
    EXPECT_EQ(b.codeFor("2", false), 1u);
    // The new name gets 4 in b even though a uses 4 for "3", since each SNP counts its own levels.
    EXPECT_EQ(b.codeFor("x", false), 4u);   // b's own next code
    EXPECT_EQ(a.findLevelCode("x"), 0u);
    EXPECT_EQ(b.getLevelName(1), "2");
}

TEST(GenotypeReader, IdColumnsOtherThanTwoEndTheRunAtOnceWithAHint) {
    quietProcess();
    ScratchDir dir;
    const std::string bed = writeFileset(dir, famOf(4), bimOf({"rs1"}), "\xD8");
    auto ids = [](InputDataTask& t) { t.numberOfIdColumns = 1; };
    const std::string message = "The number of column IDs must be set to 2 for (.bed) SNP data, but it is set to 1!\n"
                                "If you are using SNP data in a text file (0, 1, 2) then use option ";
    // The anchors ask for this text and nothing around it, so a warning or a second error printed
    // as well would fail the test.
    EXPECT_FATAL(load(bed, InputDataType::CtsSnpBinary, ids),
                 "^" + literal(message + "-input-data-cts-snp2\n") + "$");
    // A discrete load gets the same hint as a continuous one; only the factor load below is
    // pointed to another option.
    EXPECT_FATAL(load(bed, InputDataType::DiscreteSnpBinary, ids),
                 "^" + literal(message + "-input-data-cts-snp2\n") + "$");
    // Three columns are refused as well as one, so the check is for exactly two. Only the end of
    // the message is matched here.
    EXPECT_FATAL(load(bed, InputDataType::FactorSnpBinary, [](InputDataTask& t) { t.numberOfIdColumns = 3; }),
                 literal("but it is set to 3!\nIf you are using SNP data in a text file (0, 1, 2) then use option "
                         "-input-data-factor-snp2\n"));
}

TEST(GenotypeReader, OtherIdentifiersThanAnEarlierFileStopTheRun) {
    quietProcess();
    ScratchDir dir;
    // Agrees with famOf(4) except for the last individual, who is i9 here and i4 there, so a
    // comparison that stopped early would miss it.
    const std::string text = dir.write("t.dat", "FID IID x\nf1 i1 1\nf2 i2 2\nf3 i3 3\nf4 i9 4\n");
    const std::string bed = writeFileset(dir, famOf(4), bimOf({"rs1"}), "\xD8");
    auto run = [&] {
        Loaded l;
        l.task.context = &l.context;
        l.task.dataFileName = text;
        l.task.dataFileType = InputDataType::Cts;
        l.task.doTask();
        InputDataTask genotypes;
        // Both tasks work on the same context, which holds the identifiers of the first file for
        // the second to be checked against.
        genotypes.context = &l.context;
        genotypes.dataFileName = bed;
        genotypes.dataFileType = InputDataType::CtsSnpBinary;
        genotypes.doTask();
    };
    // The message names the .fam and not the .bed that was asked for, since the identifiers come
    // from there.
    EXPECT_FATAL(run(),
                 literal("The data IDs in file ") + ".*t\\.dat" + literal(" are different to those in file ") +
                     ".*g\\.fam!");
}

// One broken fileset and the message it must lead to. An empty fam or bim means that the file is
// not written at all, and the header "none" means the same for the .bed.
struct BadFileset {
    const char* name;
    std::string fam, bim, bytes, header;
    std::vector<std::string> message;   // literal pieces, anything (such as the directory) between them
};

// GoogleTest finds this by its argument type and prints the case by name instead of dumping the
// bytes of the struct.
void PrintTo(const BadFileset& c, std::ostream* os) { *os << c.name; }

class BadGenotypeFiles : public ::testing::TestWithParam<BadFileset> {};

TEST_P(BadGenotypeFiles, StopWithAMessageNamingTheFile) {
    quietProcess();
    ScratchDir dir;
    const BadFileset& c = GetParam();
    if (!c.fam.empty()) dir.write("g.fam", c.fam);
    if (!c.bim.empty()) dir.write("g.bim", c.bim);
    // An empty header with no bytes still writes a .bed of length zero, which is a different case
    // from having no .bed: EmptyBed expects "is empty", NoBed "Cannot read".
    if (c.header != "none") dir.write("g.bed", c.header + c.bytes);
    std::string pattern;
    // Joins the escaped pieces with ".*", so "Cannot read family file: " and "g.fam!" become
    // "Cannot read family file: .*g\.fam!". The scratch directory, which differs between runs,
    // falls in the gap.
    for (const std::string& piece : c.message) pattern += (pattern.empty() ? "" : ".*") + literal(piece);
    EXPECT_FATAL(load(dir.file("g.bed"), InputDataType::DiscreteSnpBinary), pattern);
}

// For four individuals a SNP takes one byte, so "\xD8" is a complete row. LastSnpCutShort takes
// five individuals instead, which makes the same byte half a row.
const std::string kFam4 = famOf(4);
const std::string kBim1 = bimOf({"rs1"});

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores. Bytes that include a zero need a string with an explicit length, or they would
// be cut there and test something else.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadGenotypeFiles,
    ::testing::Values(
        BadFileset{"NoFam", "", kBim1, "\xD8", kBedHeader, {"Cannot read family file: ", "g.fam!"}},
        BadFileset{"NoBim", kFam4, "", "\xD8", kBedHeader, {"Cannot read bim file: ", "g.bim!\n"}},
        BadFileset{"NoBed", kFam4, kBim1, "", "none", {"Cannot read binary pedigree file: ", "g.bed!"}},
        BadFileset{"WrongMagic", kFam4, kBim1, "\xD8", "\x6C\x1C\x01",
                   {"Detected an old version .bed file!\nPlease use PLINK to update the .bed file.\n"
                    "The binary pedigree file ",
                    "g.bed does not start with the bytes 0x6C 0x1B"}},
        BadFileset{"IndividualMajor", kFam4, kBim1, "\xD8", std::string("\x6C\x1B\x00", 3),
                   {"The binary pedigree file must be in SNP-major mode!\nPlease use PLINK to update the .bed file.\n"
                    "The binary pedigree file ",
                    "g.bed is in individual-major mode."}},
        BadFileset{"UnknownModeByte", kFam4, kBim1, "\xD8", "\x6C\x1B\x02",
                   {"The binary pedigree file ", "g.bed has the mode byte 2, which is neither 1 (SNP-major) nor 0 "
                    "(individual-major)!\nPlease use PLINK to update the .bed file."}},
        BadFileset{"EmptyBed", kFam4, kBim1, "", "", {"Error: reached end of binary SNP file!\n", "g.bed is empty."}},
        BadFileset{"NoModeByte", kFam4, kBim1, "", "\x6C\x1B",
                   {"Error: reached end of binary SNP file!\n", "g.bed ends before its mode byte."}},
        BadFileset{"BimListsMoreSnpsThanTheBedHolds", kFam4, bimOf({"rs1", "rs2", "rs3"}), std::string("\xD8\x00", 2), kBedHeader,
                   {"Error: reached end of binary SNP file!\nThe binary pedigree file ",
                    "g.bed ends in SNP 3 (rs3) of the 3 SNPs in ", "g.bim; for the 4 individuals in ",
                    "g.fam each SNP takes 1 bytes."}},
        BadFileset{"LastSnpCutShort", famOf(5), kBim1, "\xD8", kBedHeader,
                   {"Error: reached end of binary SNP file!\n", "g.bed ends in SNP 1 (rs1) of the 1 SNPs in ",
                    "each SNP takes 2 bytes."}},
        BadFileset{"FamLineWithFiveFields", "f1 i1 0 0 1 -9\nf2 i2 0 0 1\n", kBim1, "\xD8", kBedHeader,
                   {"Line 2 of family file ", "g.fam has 5 fields, but a family file line has 6!"}},
        BadFileset{"BimLineWithSevenFields", kFam4, "1 rs1 0 100 A G x\n", "\xD8", kBedHeader,
                   {"Line 1 of bim file ", "g.bim has 7 fields, but a bim file line has 6!"}},
        BadFileset{"BimChromosomeNotACode", kFam4, "1 rs0 0 1 A G\nchr1a rs1 0 100 A G\n", "\xD8\xD8", kBedHeader,
                   {"The chromosome \"chr1a\" on line 2 of bim file ", "g.bim is not a chromosome code (a number, X, Y, XY or MT)!"}},
        BadFileset{"BimPositionNotAWholeNumber", kFam4, "1 rs1 0 1.5 A G\n", "\xD8", kBedHeader,
                   {"The position \"1.5\" on line 1 of bim file ", "g.bim is not a whole number!"}},
        BadFileset{"BimPositionText", kFam4, "X rs1 0 pos A G\n", "\xD8", kBedHeader,
                   {"The position \"pos\" on line 1 of bim file "}},
        BadFileset{"SnpNamedTwice", kFam4, bimOf({"rs1", "rs1"}), "\xD8\xD8", kBedHeader,
                   {"Attempt to add variable \"rs1\" twice to the data set!"}}),
    [](const ::testing::TestParamInfo<BadFileset>& i) { return i.param.name; });

}  // namespace
}  // namespace tarnwick
