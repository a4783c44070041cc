// The simulation task through the binary: its report, the data it leaves for
// the tasks after it, its options and its errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "support/generator_replica.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Tests put their input files into a ScratchDir, start the program through runTarnwick, and check
// the exit status, the error text, the printed report and the files left in the directory. Most go
// through run, which appends a fixed seed so that random results repeat. report then cuts one
// task's section out of the output, ending at kSep, and lines splits a data file into its header
// and rows. Where an expected value hangs on single random draws, a GeneratorReplica with the same
// seed is stepped in parallel to establish which draws the program sees.
const std::string kSep = "--------------------------------------------------\n";

// The report of the task named `name`, from its name line to the separator.
std::string report(const std::string& out, const std::string& name) {
    // The search text includes the newline after the name, so asking for "Task-1" cannot stop at
    // "Task-10".
    const std::string b = body(out);
    const size_t at = b.find("Task name: " + name + "\n");
    // A missing task gives a marker text instead of an exception. Comparisons and searches on the
    // result then fail, and where the text is printed it names the absent task.
    if (at == std::string::npos) return "<no task " + name + ">";
    // The separator itself is left out. If none follows, find gives npos, the difference is still
    // a huge count, and substr cuts it down to the end of the text.
    return b.substr(at, b.find(kSep, at) - at);
}

// A newline at the very end adds no empty element, so a file with a header and 3000 rows gives
// 3001 entries. Empty lines in between are kept as empty strings.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The options are taken by value, so the seed is appended to a copy and the caller's list stays as
// it was. A test that steps a GeneratorReplica must give it this same seed, 3 unless one is
// passed.
RunResult run(const ScratchDir& dir, std::vector<std::string> options, uint32_t seed = 3) {
    options.insert(options.end(), {"-seed", std::to_string(seed)});
    return runTarnwick(options, dir);
}

// Distributions that leave nothing to chance but G: A is always a, X always
// 1.5 (variance 0), Y = 2 + 2 X = 5 under A = a; the SNP G is "1" unless
// its draw is 0.
const std::string kFixedParameters =
    "Posteriors:\n===========\n\n"
    "DISCRETE NODE: A\n  a: 1\n  b: 0\n\n"
    "DISCRETE SNP NODE: G\n  0: 0\n  1: 1\n  2: 0\n\n"
    "CONTINUOUS NODE: X\n  Intercept: 1.5\n  Coefficients: \n  Mean: 1.5\n  Variance: 0\n\n"
    "CONTINUOUS NODE: Y\n DISCRETE PARENTS: A\n a:\n  Intercept: 2\n  Coefficients: X: 2 \n  Mean: 0\n  Variance: 0\n"
    " b:\n  Intercept: -2\n  Coefficients: X: 1 \n  Mean: 0\n  Variance: 0\n\n";

TEST(SimulationRun, ParameterFileReportImposedMissingValuesAndDataFiles) {
    // Both kinds of imposed missing value are used at once: the first 1 individual for Y and the
    // last 2 of 4 for X. That leaves individual 2 as the one complete row.
    ScratchDir dir;
    dir.write("params.dat", kFixedParameters);
    RunResult r = run(dir, {"-simulate-network-data", "-simulate-network-data-name", "sim",
                            "-simulate-network-data-parameter-file", "params.dat", "-simulate-network-data-no-sims", "4",
                            "-simulate-network-data-missing-first", "1", "Y", "-simulate-network-data-missing-last", "2",
                            "X", "-output-network", "-output-network-node-data-file-prefix", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The whole section is compared, so an added, dropped or reordered report line fails here even
    // if every number is right.
    EXPECT_EQ(report(r.out, "sim"),
              "Task name: sim\nSimulating network data\nNumber of simulations: 4\nParameter file name: params.dat\n"
              "Network: sim\nNetwork type: bnlearn\nNetwork score type: BIC\n"
              "Total number of nodes: 4 (Discrete: 2 | Factor: 0 | Continuous: 2)\nTotal number of edges: 2\n"
              "Network Structure: [A][G][X][Y|A:X]\n"
              // Y missing for individual 1, X for 3 and 4.
              "Total data at each node: 4\nMissing data at each node: 3\n");
    // The simulation network is the previous network of the output task.
    EXPECT_NE(report(r.out, "Task-2").find("Network: sim\n"), std::string::npos);

    // Each individual takes a draw for A, then one for G; X and Y draw nothing.
    GeneratorReplica replica{3};
    // This checks the precondition of the G column expected below. The first call of each round
    // skips A's draw, the second is G's; a 0 there would give genotype "0" instead of "1".
    // Dropping the first call would shift the pairing and test the wrong draws.
    for (int i = 0; i < 4; ++i) {
        replica.next();
        ASSERT_NE(replica.next(), 0) << "G's draw of individual " << i + 1;
    }
    EXPECT_EQ(dir.read("out-discrete.dat"), "A\na\na\na\na\n");
    EXPECT_EQ(dir.read("out-SNPs-discrete.dat"), "G\n1\n1\n1\n1\n");
    // Row 2 shows the full calculation, Y = 2 + 2 * 1.5 = 5. Rows 3 and 4 still have Y = 5
    // although their X is NA, which shows that Y was computed from X before the missing values
    // were imposed.
    EXPECT_EQ(dir.read("out-cts.dat"), "X Y\n1.5 NA\n1.5 5\nNA 5\nNA 5\n");
}

// Probabilities 0 and 1 are the ends of the range, where a comparison that is strict or not makes
// the difference. A draw of 0 is the critical one for probability 0: a test of the form "draw <=
// limit" would flag it.
TEST(SimulationRun, MissingProbabilityZeroFlagsNothingAndOneFlagsEverything) {
    // A seed under which one of A's 3000 draws for missing values is 0 (after
    // the 6000 draws of the simulation: A and G for each individual).
    uint32_t seed = 1;
    // The search has no upper limit and stops at the first seed that fits. It must follow the
    // program's order of draws exactly, otherwise the 0 would fall to some other use and the test
    // would pass without trying the edge case.
    for (;; ++seed) {
        GeneratorReplica replica{seed};
        // Two draws for each of the 3000 individuals are stepped over, so that the next 3000 are
        // those that decide A's missing values.
        for (int i = 0; i < 6000; ++i) replica.next();
        bool zero = false;
        // The call stands left of the ||, so a draw is taken in each round even after a 0 has been
        // found.
        for (int i = 0; i < 3000; ++i) zero = replica.next() == 0 || zero;
        if (zero) break;
    }
    ScratchDir dir;
    dir.write("params.dat", kFixedParameters);
    // The option for a missing probability is given twice, with a different node each time, so
    // this also checks that the second use does not replace the first. The seed found above is
    // passed on in place of the default.
    RunResult r = run(dir, {"-simulate-network-data", "-simulate-network-data-parameter-file", "params.dat",
                            "-simulate-network-data-no-sims", "3000", "-simulate-network-data-missing-prob", "0", "A",
                            "-simulate-network-data-missing-prob", "1", "X", "-output-network",
                            "-output-network-node-data-file-prefix", "out"},
                      seed);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(report(r.out, "Task-1").find("Total data at each node: 3000\nMissing data at each node: 3000\n"),
              std::string::npos);
    const std::vector<std::string> discrete = lines(dir.read("out-discrete.dat"));
    // The size is asserted before the set is built, because begin() + 1 is not valid on an empty
    // vector.
    ASSERT_EQ(discrete.size(), 3001u);
    // The set reduces 3000 rows to their distinct values. A single NA among them would add a
    // second element and fail the comparison.
    EXPECT_EQ(std::set<std::string>(discrete.begin() + 1, discrete.end()), std::set<std::string>{"a"});
    const std::vector<std::string> cts = lines(dir.read("out-cts.dat"));
    ASSERT_EQ(cts.size(), 3001u);
    // The same check as for A, on whole rows: X is missing in all of them, while Y keeps the 5
    // computed from the simulated 1.5.
    EXPECT_EQ(std::set<std::string>(cts.begin() + 1, cts.end()), std::set<std::string>{"NA 5"});
}

// Seven individuals of discrete A, B and continuous Y, X, and a network over them.
void writeData(const ScratchDir& dir) {
    // All four pairs of A and B occur here, "b y" just once (individual 6). A test below expects
    // all four among the simulated rows, so removing a pair here would break it.
    dir.write("d.dat", "ID A B\n1 a x\n2 a y\n3 b x\n4 b x\n5 a y\n6 b y\n7 a x\n");
    dir.write("c.dat", "ID Y X\n1 2 1\n2 4 2\n3 1 0\n4 1 1\n5 5 3\n6 4 2\n7 9 4\n");
    // The bracket notation is read with -input-network-file2. It gives four edges: A to B, A to X,
    // A to Y and X to Y.
    dir.write("net.txt", "[A][B|A][X|A][Y|A:X]\n");
}

// The prefix holds three tasks: two data inputs, then the network, which needs the variables they
// load. A task added by the caller is therefore the fourth, and without a name it is reported as
// "Task-4".
std::vector<std::string> withData(std::vector<std::string> options) {
    std::vector<std::string> all = {"-input-data", "-input-data-file", "d.dat", "-input-data-discrete",
                                    "-input-data-ids", "1", "-input-data", "-input-data-file", "c.dat",
                                    "-input-data-cts", "-input-data-ids", "1", "-input-network",
                                    "-input-network-name", "truth", "-input-network-file2", "net.txt"};
    all.insert(all.end(), options.begin(), options.end());
    return all;
}

TEST(SimulationRun, FromALoadedNetworkItsVariablesTakeTheSimulatedValues) {
    ScratchDir dir;
    writeData(dir);
    RunResult r = run(dir, withData({"-simulate-network-data", "-simulate-network-data-network-name", "truth",
                                     "-simulate-network-data-no-sims", "500", "-output-posteriors",
                                     "-output-network", "-output-network-node-data-file-prefix", "out"}));
    ASSERT_EQ(r.status, 0) << r.err;
    // The 500 and the 0 missing values describe the simulated individuals; the files loaded before
    // hold 7.
    EXPECT_EQ(report(r.out, "Task-4"),
              "Task name: Task-4\nSimulating network data\nData simulation network given by network: truth\n"
              "Number of simulations: 500\nNetwork: Task-4\nNetwork type: bnlearn\nNetwork score type: BIC\n"
              "Total number of nodes: 4 (Discrete: 2 | Factor: 0 | Continuous: 2)\nTotal number of edges: 4\n"
              "Network Structure: [A][B|A][X|A][Y|A:X]\nTotal data at each node: 500\nMissing data at each node: 0\n");
    // The posteriors are fitted to the 500 simulated individuals: A's levels
    // keep their names, and the structure is the loaded one.
    const std::string posteriors = dir.read("posteriors.dat");
    // rfind with start position 0 can match only at the beginning, so the result 0 means "starts
    // with".
    EXPECT_EQ(posteriors.rfind("Posteriors:\n===========\n\nDISCRETE NODE: A\n  a: ", 0), 0u) << posteriors;
    EXPECT_NE(posteriors.find("CONTINUOUS NODE: Y\n DISCRETE PARENTS: A\n a:\n"), std::string::npos) << posteriors;
    const std::vector<std::string> discrete = lines(dir.read("out-discrete.dat"));
    ASSERT_EQ(discrete.size(), 501u);
    EXPECT_EQ(discrete[0], "ID A B");
    std::set<std::string> pairs;
    // The text up to the first space is the ID, which differs from row to row. Cutting it off
    // turns "17 a x" into "a x", so that the set holds only level pairs.
    for (size_t i = 1; i < discrete.size(); ++i) pairs.insert(discrete[i].substr(discrete[i].find(' ') + 1));
    // The rarest pair, "b y", is 1 of the 7 loaded individuals, which is about 71 of 500 if the
    // fitted probabilities follow the data. Its absence would mean a fault, not bad luck.
    EXPECT_EQ(pairs, (std::set<std::string>{"a x", "a y", "b x", "b y"}));
}

TEST(SimulationRun, AFactorOfALoadedNetworkIsSimulatedAsItsLevels) {
    // F: p 2, q 3, r 2 of 7 people; Y depends on F and X.
    ScratchDir dir;
    writeData(dir);
    dir.write("f.dat", "ID F\n1 p\n2 q\n3 r\n4 q\n5 p\n6 r\n7 q\n");
    dir.write("fnet.txt", "[F][X][Y|F:X]\n");
    RunResult r = run(dir, {"-input-data", "-input-data-file", "f.dat", "-input-data-factor", "-input-data-ids", "1",
                            "-input-data", "-input-data-file", "c.dat", "-input-data-cts", "-input-data-ids", "1",
                            "-input-network", "-input-network-file2", "fnet.txt", "-simulate-network-data",
                            "-simulate-network-data-no-sims", "7000", "-output-network",
                            "-output-network-node-data-file-prefix", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, int> counts;
    const std::vector<std::string> f = lines(dir.read("out-discrete.dat"));
    ASSERT_EQ(f.size(), 7001u);
    // A level seen for the first time starts at 0 in the map. The ID is cut off as it is unique to
    // its row.
    for (size_t i = 1; i < f.size(); ++i) ++counts[f[i].substr(f[i].find(' ') + 1)];
    // Exactly three keys rules out an NA or a stray level, which the three range checks below
    // would not notice.
    ASSERT_EQ(counts.size(), 3u);
    // Binomial counts of 7,000 with p 2/7 and 3/7: standard deviations 38 and 41.
    EXPECT_NEAR(counts["p"], 2000, 200);
    // 7000 * 3 / 7 = 3000. The margin of 200 is nearly five standard deviations here and a little
    // over five for p and r.
    EXPECT_NEAR(counts["q"], 3000, 200);
    EXPECT_NEAR(counts["r"], 2000, 200);
}

TEST(SimulationRun, NodesWithoutDataGetDefaultDistributions) {
    // x: three levels named 0, 1, 2, equally likely; z: a SNP of genotypes
    // 0, 1, 2 with frequencies 0.25, 0.5, 0.25; y: intercept 10 and variance 1
    // under every configuration of its discrete parents.
    ScratchDir dir;
    // This notation, read with -input-network-file, lists nodes with their types first and then
    // edges as "from to". Both discrete nodes are parents of y, so y has 3 * 3 = 9 parent
    // configurations.
    dir.write("nodata.txt", "x|discrete|3\ny|continuous\nz|discrete.snp\nx y\nz y\n");
    RunResult r = run(dir, {"-input-network", "-input-network-file", "nodata.txt", "-simulate-network-data",
                            "-simulate-network-data-no-sims", "2000", "-output-network",
                            "-output-network-node-data-file-prefix", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The SNP z counts as discrete, which makes two together with x.
    EXPECT_NE(report(r.out, "Task-2").find("Total number of nodes: 3 (Discrete: 2 | Factor: 0 | Continuous: 1)\n"),
              std::string::npos);
    std::map<std::string, int> x, z;
    const std::vector<std::string> discrete = lines(dir.read("out-discrete.dat"));
    const std::vector<std::string> snps = lines(dir.read("out-SNPs-discrete.dat"));
    ASSERT_EQ(discrete.size(), 2001u);
    ASSERT_EQ(snps.size(), 2001u);
    // One index serves both files, which is in range because both sizes were asserted. No data
    // were loaded, so the rows have no ID column and a whole row is the level.
    for (size_t i = 1; i <= 2000; ++i) {
        ++x[discrete[i]];
        ++z[snps[i]];
    }
    ASSERT_EQ(x.size(), 3u);
    ASSERT_EQ(z.size(), 3u);
    // Binomial counts of 2000: standard deviations about 21 (x) and 19 to 22 (z).
    for (const char* level : {"0", "1", "2"}) EXPECT_NEAR(x[level], 2000.0 / 3, 90) << level;
    // The margin of 90 is about four standard deviations for the middle genotype and more for the
    // outer two.
    EXPECT_NEAR(z["0"], 500, 90);
    EXPECT_NEAR(z["1"], 1000, 90);
    EXPECT_NEAR(z["2"], 500, 90);
    double sum = 0;
    const std::vector<std::string> y = lines(dir.read("out-cts.dat"));
    for (size_t i = 1; i < y.size(); ++i) sum += std::stod(y[i]);
    // The divisor is the number of simulations, not of rows read. Missing rows therefore lower the
    // mean: 1900 rows around 10 would give 9.5 and fail.
    EXPECT_NEAR(sum / 2000, 10.0, 0.1);   // standard error 1 / sqrt(2000) = 0.022
}

// The loaded network has the edges A to B, A to X, A to Y and X to Y. The blacklist removes A to
// B, the whitelist adds B to Y, and its X to Y is already there, so the count stays 4 - 1 + 1 = 4.
TEST(SimulationRun, WhiteAndBlackListsShapeTheNetworkAfterTheDraws) {
    ScratchDir dir;
    writeData(dir);
    dir.write("white.txt", "X Y\nB Y\n");
    dir.write("black.txt", "A B\n");
    RunResult r = run(dir, withData({"-simulate-network-data", "-simulate-network-data-name", "sim",
                                     "-simulate-network-data-whitelist-file", "white.txt",
                                     "-simulate-network-data-blacklist-file", "black.txt",
                                     "-simulate-network-data-no-sims", "50"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = report(r.out, "sim");
    EXPECT_NE(text.find("Network score type: BIC\nBlacklist network file: black.txt\nWhitelist network file: white.txt\n"
                        "Total number of nodes: 4 (Discrete: 2 | Factor: 0 | Continuous: 2)\nTotal number of edges: 4\n"
                        "Network Structure: [A][B][X|A][Y|A:B:X]\n"),
              std::string::npos)
        << text;
}

// A sparse network whose equivalence class holds only itself: the
// v-structure A -> C <- B fixes every edge's direction, and C -> D follows.
const std::string kSparseNetwork =
    "Posteriors:\n===========\n\n"
    "DISCRETE NODE: A\n  a1: 0.5\n  a2: 0.5\n\n"
    "DISCRETE NODE: B\n  b1: 0.6\n  b2: 0.4\n\n"
    "DISCRETE NODE: C\n DISCRETE PARENTS: A:B\n a1:b1:\n  x: 0.9\n  y: 0.1\n a2:b1:\n  x: 0.6\n  y: 0.4\n"
    " a1:b2:\n  x: 0.4\n  y: 0.6\n a2:b2:\n  x: 0.1\n  y: 0.9\n\n"
    "DISCRETE NODE: D\n DISCRETE PARENTS: C\n x:\n  u: 0.8\n  v: 0.2\n y:\n  u: 0.2\n  v: 0.8\n\n";

// Networks of one equivalence class get the same BIC, so a search can settle on any of them. The
// exact structure can be demanded here only because the class of this network has a single member.
TEST(SimulationRun, ASearchOnSimulatedDataFindsTheNetworkTheyCameFrom) {
    ScratchDir dir;
    dir.write("sparse.dat", kSparseNetwork);
    // The search starts from a network without edges over the simulated variables.
    RunResult r = run(dir, {"-simulate-network-data", "-simulate-network-data-parameter-file", "sparse.dat",
                            "-simulate-network-data-no-sims", "20000", "-input-network", "-input-network-empty",
                            "-input-network-name", "learnt", "-search-models", "-search-models-random-restarts", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    // This confirms the starting point: no edges, yet all 20000 simulated individuals. The edges
    // found by the next task must then come from the search.
    EXPECT_NE(report(r.out, "learnt").find("Network Structure: [A][B][C][D]\nTotal data at each node: 20000\n"),
              std::string::npos);
    EXPECT_NE(report(r.out, "Task-3").find("Network Structure: [A][B][C|A:B][D|C]\n"), std::string::npos)
        << report(r.out, "Task-3");
}

TEST(SimulationRun, BootstrapAveragingOnSimulatedDataKeepsTheTrueEdges) {
    ScratchDir dir;
    dir.write("sparse.dat", kSparseNetwork);
    RunResult r = run(dir, {"-simulate-network-data", "-simulate-network-data-parameter-file", "sparse.dat",
                            "-simulate-network-data-no-sims", "2000", "-input-network", "-input-network-empty",
                            "-average-networks", "-average-networks-bootstraps", "10", "-average-networks-file",
                            "average.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The structure is what remains after the threshold on edge strength, so an extra edge that
    // got past it would fail here too.
    EXPECT_NE(report(r.out, "Task-3").find("Network structure (after above threshold): [A][B][C|A:B][D|C]\n"),
              std::string::npos)
        << report(r.out, "Task-3");
    // Every true edge is found in every bootstrap.
    const std::string average = dir.read("average.dat");
    // The strength is the share of bootstraps with the edge: found in 9 of 10 it would be 0.9. The
    // closing tab makes sure that the 1 is the whole number.
    for (const char* edge : {"A\td\tC\td\t1\t", "B\td\tC\td\t1\t", "C\td\tD\td\t1\t"})
        EXPECT_NE(average.find(edge), std::string::npos) << edge << "\n" << average;
}

TEST(SimulationRun, SnpIntegersWrittenAsAPlinkFilesetReadBackTheSame) {
    // S, a continuous SNP of mean 1 and variance 0.5, as whole numbers of
    // alleles; T, a discrete SNP.
    ScratchDir dir;
    dir.write("snps.dat", "Posteriors:\n===========\n\nDISCRETE SNP NODE: T\n  0: 0.3\n  1: 0.4\n  2: 0.3\n\n"
                          "CONTINUOUS SNP NODE: S\n  Intercept: 1\n  Coefficients: \n  Mean: 1\n  Variance: 0.5\n\n");
    // The same simulated values are written twice, as text and as a binary fileset, so the text
    // files can serve as the reference for what is read back.
    RunResult r = run(dir, {"-simulate-network-data", "-simulate-network-data-parameter-file", "snps.dat",
                            "-simulate-network-data-no-sims", "300", "-simulate-network-data-snp-integers",
                            "-output-network", "-output-network-node-data-file-prefix", "text", "-output-network",
                            "-output-network-node-data-file-prefix", "plink", "-output-network-node-data-bed-file"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> s = lines(dir.read("text-SNPs-cts.dat"));
    ASSERT_EQ(s.size(), 301u);
    // Equality with the full set checks two things: no fractions or values outside 0 to 2 are
    // left, and each of the three genotypes occurs, so the comparison below covers all of them.
    EXPECT_EQ(std::set<std::string>(s.begin() + 1, s.end()), (std::set<std::string>{"0", "1", "2"}));
    // S comes before T although the parameter file lists T first. The columns read back follow
    // this order.
    EXPECT_EQ(dir.read("plink.bim"), "1 S 0 10 1 2\n1 T 0 10 1 2\n");

    // A second process starts with nothing but the files on disk. The whole fileset is loaded as
    // continuous SNPs, so T, discrete in the first run, comes back in the same file as S.
    RunResult back = run(dir, {"-input-data", "-input-data-file", "plink.bed", "-input-data-cts-snp", "-output-network",
                               "-output-network-node-data-file-prefix", "again"});
    ASSERT_EQ(back.status, 0) << back.err;
    const std::vector<std::string> again = lines(dir.read("again-SNPs-cts.dat"));
    ASSERT_EQ(again.size(), 301u);
    const std::vector<std::string> t = lines(dir.read("text-SNPs-discrete.dat"));
    for (size_t i = 1; i <= 300; ++i) {
        // "<family> <individual> S T", the two identifiers from the .fam file.
        const std::vector<std::string> fields = [&] {
            std::vector<std::string> f;
            std::istringstream in(again[i]);
            for (std::string w; in >> w;) f.push_back(w);
            return f;
        }();
        // An assertion, because the two checks below index fields 2 and 3 and must not run on a
        // shorter row.
        ASSERT_EQ(fields.size(), 4u) << again[i];
        EXPECT_EQ(fields[2], s[i]) << "individual " << i;
        EXPECT_EQ(fields[3], t[i]) << "individual " << i;
    }
}

// The parameter file names its inputs and outputs by relative paths, so the layout of the examples
// directory is rebuilt in the scratch directory. This keeps the outputs out of the source tree.
TEST(SimulationRun, ShippedExampleDrawsLearnsAndCompares) {
    namespace fs = std::filesystem;
    const fs::path examples = fs::path(TARNWICK_TEST_DATA) / ".." / ".." / "examples";
    ScratchDir dir;
    fs::copy_file(examples / "simulation.par", dir.path() / "simulation.par");
    fs::create_directories(dir.path() / "data");
    fs::copy_file(examples / "data" / "simulation-parameters.dat", dir.path() / "data" / "simulation-parameters.dat");
    fs::create_directories(dir.path() / "out");
    // runTarnwick is called directly, so no -seed option is added to the command line.
    RunResult r = runTarnwick({"simulation.par"}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(report(r.out, "truth").find("Number of simulations: 2000\n"), std::string::npos);
    for (const char* file : {"simulated-discrete.dat", "simulated-cts.dat", "simulated.bed", "simulated.bim",
                             "simulated.fam", "simulation-truth.dat", "simulation-learnt.dat"})
        EXPECT_TRUE(dir.exists(std::string("out/") + file)) << file;
    // 2,000 people are enough to find every edge of the six-node network.
    EXPECT_NE(body(r.out).find("Recall: 100 "), std::string::npos) << r.out;
}

// Zero simulations is a valid request: the run succeeds and still reports the network with its
// score settings, which are all this test needs.
TEST(SimulationRun, NetworkOfAParameterFileTakesTheScoreOptions) {
    ScratchDir dir;
    dir.write("params.dat", kFixedParameters);
    RunResult r = run(dir, {"-simulate-network-data", "-simulate-network-data-parameter-file", "params.dat",
                            "-simulate-network-data-score", "AIC", "-simulate-network-data-score-fix", "average",
                            "-simulate-network-data-no-sims", "0"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(report(r.out, "Task-1").find("Number of simulations: 0\n"), std::string::npos);
    EXPECT_NE(report(r.out, "Task-1").find("Network score type: AIC\nNetwork score fix: average\n"), std::string::npos)
        << r.out;
}

TEST(SimulationRun, ProblemsStopTheRunWithTheirMessages) {
    struct Case { const char* what; std::vector<std::string> options; const char* message; };
    // A and B are each other's parent. Both tables are complete, with probabilities that sum to 1,
    // so the cycle is the one thing to object to.
    const std::string loop = "DISCRETE NODE: A\n DISCRETE PARENTS: B\n x:\n  a: 0.5\n  b: 0.5\n y:\n  a: 0.5\n  b: 0.5\n\n"
                             "DISCRETE NODE: B\n DISCRETE PARENTS: A\n a:\n  x: 0.5\n  y: 0.5\n b:\n  x: 0.5\n  y: 0.5\n\n";
    const Case cases[] = {
        {"network and parameter file",
         withData({"-simulate-network-data", "-simulate-network-data-network-name", "truth",
                   "-simulate-network-data-parameter-file", "params.dat"}),
         "\nChoose either a network or a network parameter file to simulate network node data!\n\n"},
        {"loop", {"-simulate-network-data", "-simulate-network-data-parameter-file", "loop.dat"},
         "\nLoop detected in network while trying to simulate network data!\n\n\n"},
        {"unknown score fix",
         {"-simulate-network-data", "-simulate-network-data-parameter-file", "params.dat",
          "-simulate-network-data-score-fix", "often"},
         "\nNetwork score fix, often, not recognized! (Can be: none, average or skip)\n\n"},
        {"deal network",
         {"-input-data", "-input-data-file", "c.dat", "-input-data-cts", "-input-data-ids", "1", "-input-network",
          "-input-network-type", "deal", "-input-network-file2", "cnet.txt", "-simulate-network-data"},
         "\nA deal network may not be used to simulete data!\n\n"},
        {"unknown variable for missing values",
         {"-simulate-network-data", "-simulate-network-data-parameter-file", "params.dat",
          "-simulate-network-data-missing-last", "3", "Q"},
         "\nAttempt to get node data \"Q\", but no such data exists!\n\n"},
        {"node names of loaded variables",
         withData({"-simulate-network-data", "-simulate-network-data-parameter-file", "params.dat"}),
         "\nAttempt to add variable \"A\" twice to the data set!\n\n"},
        {"parameter file missing", {"-simulate-network-data", "-simulate-network-data-parameter-file", "none.dat"},
         "\nCannot read parameter file: none.dat!\n\n\n"},
    };
    // Each case gets a fresh directory with all the files, whether it uses them or not. An error
    // about an absent file can then come only from the case that names none.dat, which is not
    // written.
    for (const Case& c : cases) {
        // The cases share the checks below, so the trace is what tells which one failed. The
        // checks are EXPECTs, and a failing case does not keep the later ones from running.
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        writeData(dir);
        dir.write("params.dat", kFixedParameters);
        dir.write("loop.dat", loop);
        dir.write("cnet.txt", "[X][Y|X]\n");
        RunResult r = run(dir, c.options);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        // The error must come before the simulation's report; a run that printed part of it and
        // then failed would not pass.
        EXPECT_EQ(body(r.out).find("Number of simulations"), std::string::npos);
    }
}

// One value lies above the range of a probability, one is a negative count and one is not a
// number.
TEST(SimulationRun, OptionValuesAreChecked) {
    struct Case { std::vector<std::string> options; const char* fragment; };
    const Case cases[] = {
        {{"-simulate-network-data", "-simulate-network-data-missing-prob", "1.5", "A"}, "1.5"},
        {{"-simulate-network-data", "-simulate-network-data-missing-first", "-2", "A"}, "-2"},
        {{"-simulate-network-data", "-simulate-network-data-no-sims", "ten"}, "ten"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        RunResult r = run(dir, c.options);
        EXPECT_EQ(r.status, 1) << c.fragment;
        // options[1] is the option under test, after the task's own option at index 0. The message
        // must name both it and the rejected value, so new cases have to keep this order.
        EXPECT_NE(r.err.find(c.options[1]), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace tarnwick::testing
