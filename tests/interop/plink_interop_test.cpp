// PLINK 1.9 as the peer of the genotype reader and the fileset writer: a
// fileset that plink1.9 generates must read as plink1.9's own additive
// recoding (--recode A) says, and a fileset we write must load in plink1.9
// with the genotypes we wrote, so that a fileset read and written back is the
// fileset it was. Without plink1.9 the tests skip, or fail
// under CI (support/interop_peers.hpp).

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "data/all_node_data.hpp"
#include "data/node_data_writer.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"
#include "network/network_variables.hpp"
#include "support/interop_peers.hpp"
#include "support/test_support.hpp"
#include "tasks/input_data_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;

// Runs plink1.9 with the arguments in the directory; its screen output goes to plink.out.
int runPlink(const ScratchDir& dir, const std::string& arguments) {
    const std::string command = "cd '" + dir.path().string() + "' && plink1.9 " + arguments + " > plink.out 2>&1";
    return std::system(command.c_str());
}

// A .raw file of --recode A: a header line (FID IID PAT MAT SEX PHENOTYPE,
// then one column per SNP) and one line per individual, the A1 allele count
// or NA per SNP.
struct RawTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

RawTable readRaw(const std::string& text) {
    RawTable t;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string f; fields >> f;) row.push_back(f);
        if (row.empty()) continue;
        if (first) t.header = row;
        else t.rows.push_back(row);
        first = false;
    }
    return t;
}

struct Session {
    TaskContext context;
    InputDataTask task;
    AllNodeData& store() { return context.allNodeData(); }
    void load(const std::string& bed, InputDataType type) {
        task.name = "Task-1";
        task.dataFileName = bed;
        task.dataFileType = type;
        task.context = &context;
        task.doTask();
    }
};

// 37 individuals (so each SNP ends in a partial byte), 60 SNPs, 5% missing calls.
void dummyFileset(const ScratchDir& dir) {
    ASSERT_EQ(runPlink(dir, "--dummy 37 60 0.05 --seed 11 --make-bed --out d"), 0) << dir.read("plink.out");
    ASSERT_EQ(runPlink(dir, "--bfile d --recode A --keep-allele-order --out d"), 0) << dir.read("plink.out");
}

TEST(PlinkInterop, ReadsAPlinkFilesetAsPlinkRecodesIt) {
    REQUIRE_PEER(testing::havePlink(), "plink1.9");
    quietProcess();
    ScratchDir dir;
    dummyFileset(dir);
    const RawTable raw = readRaw(dir.read("d.raw"));
    ASSERT_EQ(raw.header.size(), 6u + 60u);
    ASSERT_EQ(raw.rows.size(), 37u);

    Session counts;
    counts.load(dir.file("d.bed"), InputDataType::CtsSnpBinary);
    Session levels;
    levels.load(dir.file("d.bed"), InputDataType::DiscreteSnpBinary);
    ASSERT_EQ(counts.task.snpInfo.size(), 60u);
    ASSERT_EQ(counts.task.numberOfSubjects, 37u);

    size_t missingCalls = 0;
    for (size_t i = 0; i < raw.rows.size(); ++i) {
        EXPECT_EQ(counts.store().individualIds[2 * i], raw.rows[i][0]);
        EXPECT_EQ(counts.store().individualIds[2 * i + 1], raw.rows[i][1]);
    }
    for (unsigned s = 1; s <= 60; ++s) {
        const std::string& name = counts.task.snpInfo.at(s).name;
        // The .raw column is the SNP name followed by _ and its counted allele.
        ASSERT_EQ(raw.header[5 + s].substr(0, name.size() + 1), name + "_");
        const auto& c = static_cast<const CtsData&>(*counts.store().getDataByName(name));
        const auto& d = static_cast<const DiscreteData&>(*levels.store().getDataByName(name));
        for (size_t i = 0; i < raw.rows.size(); ++i) {
            const std::string& expected = raw.rows[i][5 + s];
            if (expected == "NA") {
                ++missingCalls;
                EXPECT_TRUE(c.missing[i] && d.missing[i]) << name << " individual " << i + 1;
            } else {
                EXPECT_FALSE(c.missing[i]) << name << " individual " << i + 1;
                EXPECT_EQ(c.values[i], std::stod(expected)) << name << " individual " << i + 1;
                EXPECT_EQ(d.getLevelName(d.values[i]), expected) << name << " individual " << i + 1;
            }
        }
    }
    EXPECT_GT(missingCalls, 0u);   // the fileset does exercise missing calls
}

// A fileset read and written back is the same fileset to plink1.9: the
// same .bim and .fam fields, and the same counts of each SNP's allele 1
// (with --keep-allele-order, so plink1.9 does not swap the alleles).
TEST(PlinkInterop, PlinkLoadsTheFilesetWeWriteBackAsTheOriginal) {
    REQUIRE_PEER(testing::havePlink(), "plink1.9");
    quietProcess();
    ScratchDir dir;
    dummyFileset(dir);
    const RawTable original = readRaw(dir.read("d.raw"));

    for (InputDataType type : {InputDataType::DiscreteSnpBinary, InputDataType::CtsSnpBinary, InputDataType::FactorSnpBinary}) {
        SCOPED_TRACE(cat("data type ", static_cast<int>(type)));
        Session s;
        s.load(dir.file("d.bed"), type);
        std::unique_ptr<Network> network = s.context.createNetworkFromData();
        NodeDataFilesWritten w =
            writeNodeData(*network->allNodeData, variablesToWrite(*network), dir.file("ours"), true, 0, 0, 0);
        ASSERT_TRUE(w.binaryFileset);
        ASSERT_EQ(runPlink(dir, "--bfile ours --recode A --keep-allele-order --out ours"), 0) << dir.read("plink.out");
        EXPECT_NE(dir.read("plink.out").find("60 variants loaded from .bim file."), std::string::npos)
            << dir.read("plink.out");
        EXPECT_NE(dir.read("plink.out").find("37 people"), std::string::npos) << dir.read("plink.out");
        const RawTable ours = readRaw(dir.read("ours.raw"));
        EXPECT_EQ(ours.header, original.header);   // SNP names with their allele 1
        EXPECT_EQ(ours.rows, original.rows);       // identifiers, parents, sex, phenotype and every count
        // And the .bim lines field by field (plink1.9 separates them by tabs, we by spaces).
        EXPECT_EQ(readRaw(dir.read("ours.bim")).rows, readRaw(dir.read("d.bim")).rows);
    }
}

// Continuous SNP values and a SNP factor, six individuals; plink1.9's
// allele frequencies and recoding show what it read.
TEST(PlinkInterop, PlinkReadsContinuousSnpsAndSnpFactorsWeWrite) {
    REQUIRE_PEER(testing::havePlink(), "plink1.9");
    quietProcess();
    ScratchDir dir;
    Session s;
    s.load(dir.write("c.dat", "FID IID c f\nA a 0 2\nB b 1 NA\nC c 2 0\nD d NA 1\nE e 2 1\nF f 1 2\n"),
           InputDataType::CtsSnpText);
    // f as a SNP factor from its own file.
    InputDataTask factors;
    factors.name = "Task-2";
    factors.dataFileName = dir.write("f.dat", "FID IID g\nA a 2\nB b NA\nC c 0\nD d 1\nE e 1\nF f 2\n");
    factors.dataFileType = InputDataType::FactorSnpText;
    factors.context = &s.context;
    factors.doTask();
    std::unique_ptr<Network> network = s.context.createNetworkFromData();
    ASSERT_TRUE(
        writeNodeData(*network->allNodeData, variablesToWrite(*network), dir.file("w"), true, 0, 0, 0).binaryFileset);
    ASSERT_EQ(runPlink(dir, "--bfile w --recode A --keep-allele-order --out w"), 0) << dir.read("plink.out");
    EXPECT_EQ(dir.read("w.bim"), "1 c 0 10 1 2\n1 f 0 10 1 2\n1 g 0 10 1 2\n");
    const RawTable raw = readRaw(dir.read("w.raw"));
    ASSERT_EQ(raw.header, (std::vector<std::string>{"FID", "IID", "PAT", "MAT", "SEX", "PHENOTYPE", "c_1", "f_1", "g_1"}));
    // Every written value v is v copies of allele 1; the factor g is one SNP.
    const std::vector<std::vector<std::string>> expected = {
        {"0", "2", "2"}, {"1", "NA", "NA"}, {"2", "0", "0"}, {"NA", "1", "1"}, {"2", "1", "1"}, {"1", "2", "2"}};
    ASSERT_EQ(raw.rows.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::vector<std::string>(raw.rows[i].begin() + 6, raw.rows[i].end()), expected[i]) << "row " << i + 1;
}

}  // namespace
}  // namespace tarnwick
