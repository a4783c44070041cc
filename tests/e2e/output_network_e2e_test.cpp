// The output-network task through the binary: which files each option
// writes, their contents, the report, equivalent networks and networks with
// a loop, node data files with jobs and ranges, and the failures.

#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

// Checks what the output-network task writes, by running the program in a scratch directory and
// reading back both the report and the files. Most tests start from one small network, a -> b,
// whose setup puts the output task last so that each test only appends its own options. The report
// is then cut down to that final task's block and compared whole, while the files are compared by
// content or by their absence. Other tests bring their own input for chains, loops, factors and
// searched networks, and the last one covers runs that must stop with status 1.
const std::string kSep = "--------------------------------------------------\n";

// Six individuals: a discrete variable a and a continuous variable b.
const std::string kDiscrete = "ID1 ID2 a\nf1 i1 x\nf2 i2 y\nf3 i3 x\nf4 i4 y\nf5 i5 x\nf6 i6 y\n";
// The IDs match those of the discrete file row by row. The variable types matter too: the tests
// below expect a -> b to have no equivalent network with the edge reversed.
const std::string kCts = "ID1 ID2 b\nf1 i1 1\nf2 i2 2\nf3 i3 2\nf4 i4 4\nf5 i5 3\nf6 i6 6\n";

// Loads a (data input 1) and b (data input 2) and reads the network a -> b
// as Task-3; the output-network options follow.
std::vector<std::string> withNetworkAtoB(ScratchDir& dir, std::vector<std::string> outputOptions) {
    // The files are written here rather than by the caller, so dir must be the same directory that
    // is then passed to runTarnwick.
    dir.write("d.dat", kDiscrete);
    dir.write("c.dat", kCts);
    dir.write("net-in.dat", "a\nb\na b\n");
    // Tasks without a name are numbered in order of appearance: the two data inputs are Task-1 and
    // Task-2, the network is Task-3 and the output Task-4. An extra task placed before the last
    // one would shift the names in the expected reports.
    std::vector<std::string> args = {"-seed", "3", "-input-data", "-input-data-file", "d.dat", "-input-data-discrete",
                                      "-input-data", "-input-data-file", "c.dat", "-input-data-cts",
                                      "-input-network", "-input-network-file", "net-in.dat", "-output-network"};
    // The options go at the end because they belong to the task option before them, here
    // -output-network.
    args.insert(args.end(), outputOptions.begin(), outputOptions.end());
    return args;
}

// The block the output-network task prints, separators included, when it is the last task.
std::string lastBlock(const RunResult& r) {
    const std::string out = body(r.out);
    // Searching backwards for the separator together with the heading finds the start of the last
    // task; the separator alone would match the closing line of the block. If there is no heading
    // the whole output is returned, so a failed comparison still shows what was printed.
    const size_t start = out.rfind(kSep + "Task name: ");
    return start == std::string::npos ? out : out.substr(start);
}

TEST(OutputNetworkRun, WithoutFileOptionsWritesNetworkDat) {
    ScratchDir dir;
    RunResult r = runTarnwick(withNetworkAtoB(dir, {}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(lastBlock(r), kSep +
                                "Task name: Task-4\nOutputting network\nNetwork: Task-3\n"
                                "Network Structure: [a][b|a]\nNetwork output to file: network.dat\n" +
                                kSep);
    // The format lists the node names first, one to a line, then each edge as parent and child.
    // The input file has the same layout, so the network comes back unchanged.
    EXPECT_EQ(dir.read("network.dat"), "a\nb\na b\n");
    EXPECT_EQ(dir.read("tarnwick.log"), r.out);
}

TEST(OutputNetworkRun, OnlyAnIgraphPrefixWritesTheThreeIgraphFiles) {
    ScratchDir dir;
    RunResult r = runTarnwick(withNetworkAtoB(dir, {"-output-network-igraph-file-prefix", "g"}), dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lastBlock(r), kSep +
                                "Task name: Task-4\nOutputting network\nNetwork: Task-3\n"
                                "Network Structure: [a][b|a]\n"
                                "Network output to igraph files:\n g-nodes.dat\n g-edges.dat\n"
                                "R code to plot network using igraph package: g-plot.R\n" +
                                kSep);
    // Asking for igraph files replaces the default file, which is written only when no network
    // file of another kind is requested. The equivalent networks and node data options do not
    // count as such a request, as later tests show.
    EXPECT_FALSE(dir.exists("network.dat"));
    // The last column is the number of the data input that holds the node: a came from the first,
    // b from the second.
    EXPECT_EQ(dir.read("g-nodes.dat"), "id name type fileno\n1 a d 1\n2 b c 2\n");
    const std::string edges = dir.read("g-edges.dat");
    // If the file had no newline, find would give npos, adding 1 would wrap to 0, and the empty
    // prefix would fail this check.
    EXPECT_EQ(edges.substr(0, edges.find('\n') + 1), "from to chisq\n");
    const std::string edgeLines = edges.substr(edges.find('\n') + 1);
    // Calling rfind with position 0 tests for a prefix. Only the two node ids are pinned here, not
    // the chi-square value; the factor test below checks a value in full.
    EXPECT_EQ(edgeLines.rfind("1 2 ", 0), 0u) << edges;
    EXPECT_EQ(std::count(edgeLines.begin(), edgeLines.end(), '\n'), 1);
    const std::string script = dir.read("g-plot.R");
    EXPECT_EQ(script.rfind("#load igraph library, https://r.igraph.org/\nlibrary(igraph)\n\n", 0), 0u);
    EXPECT_NE(script.find("nodes<-read.table(\"g-nodes.dat\", header=TRUE)\n"), std::string::npos);
    EXPECT_NE(script.find("edges<-read.table(\"g-edges.dat\", header=TRUE)\n\n"), std::string::npos);
    EXPECT_NE(script.find("png(filename=\"g.png\", width=800, height=800)\n\n"), std::string::npos);

    // The igraph files read back into the same network.
    RunResult back = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-discrete", "-input-data",
                                  "-input-data-file", "c.dat", "-input-data-cts", "-input-network",
                                  "-input-network-igraph-file-prefix", "g"},
                                 dir);
    // The second run uses the same directory, so it finds the g- files of the first. It loads the
    // data again in the same order.
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.out.find("Network Structure: [a][b|a]\n"), std::string::npos);
}

TEST(OutputNetworkRun, EveryFileOptionTogether) {
    ScratchDir dir;
    RunResult r = runTarnwick(withNetworkAtoB(dir, {"-output-network-file1", "n.dat", "-output-network-file2", "s.txt",
                                                    "-output-network-igraph-file-prefix", "g",
                                                    "-output-network-equivalent-networks-file", "eq.txt",
                                                    "-output-network-name", "out"}),
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The report follows a fixed order, igraph files first and equivalent networks last, whatever
    // the order of the options on the command line.
    EXPECT_EQ(lastBlock(r), kSep +
                                "Task name: out\nOutputting network\nNetwork: Task-3\n"
                                "Network Structure: [a][b|a]\n"
                                "Network output to igraph files:\n g-nodes.dat\n g-edges.dat\n"
                                "R code to plot network using igraph package: g-plot.R\n"
                                "Network output to file: n.dat\n"
                                "Network output in bnlearn format to file: s.txt\n"
                                // a is discrete and b continuous, so the edge cannot be reversed.
                                "A list of 1 equivalent network is output to file: eq.txt\n" +
                                kSep);
    EXPECT_EQ(dir.read("n.dat"), "a\nb\na b\n");
    EXPECT_EQ(dir.read("s.txt"), "[a][b|a]\n");
    EXPECT_EQ(dir.read("eq.txt"), "Partially_directed_graph_(PDAG):\n(a|b)\nNetwork(s):\n[a][b|a]\n");
}

TEST(OutputNetworkRun, EquivalentNetworksOfAChain) {
    // x -> y -> z without data: x <- y <- z and x <- y -> z are equivalent to it.
    ScratchDir dir;
    dir.write("chain.dat", "x\ny\nz\nx y\ny z\n");
    RunResult r = runTarnwick({"-input-network", "-input-network-file", "chain.dat", "-output-network",
                               "-output-network-equivalent-networks-file", "eq.txt"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // Two edges can be directed in four ways. Only x -> y <- z differs in what it implies about
    // independence, as its parents meet at y without an edge between them, which leaves three.
    EXPECT_NE(lastBlock(r).find("Network output to file: network.dat\n"
                                "A list of 3 equivalent networks are output to file: eq.txt\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(dir.read("eq.txt"), "Partially_directed_graph_(PDAG):\n(x|y)(y|z)\nNetwork(s):\n"
                                  "[x][y|x][z|y]\n[y][x|y][z|y]\n[z][y|z][x|y]\n");
}

TEST(OutputNetworkRun, NetworkWithALoopGetsNoEquivalentNetworksFile) {
    // w on its own; x -> y -> z -> x. The looped nodes come out as one final layer.
    ScratchDir dir;
    dir.write("loop.dat", "w\nx\ny\nz\nx y\ny z\nz x\n");
    RunResult r = runTarnwick({"-input-network", "-input-network-file", "loop.dat", "-output-network",
                               "-output-network-equivalent-networks-file", "eq.txt", "-output-network-file2",
                               "s.txt"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // A loop is not an error for this task: the status stays 0, the other files are written, and
    // the report says why the list is absent.
    EXPECT_EQ(lastBlock(r), kSep +
                                "Task name: Task-2\nOutputting network\nNetwork: Task-1\n"
                                "Network Structure: [w][x|z][y|x][z|y]\n"
                                "Network output to file: network.dat\n"
                                "Network output in bnlearn format to file: s.txt\n"
                                "The network has a loop in it so a list of equivalent networks could not be output "
                                "to file: eq.txt\n" +
                                kSep);
    EXPECT_FALSE(dir.exists("eq.txt"));
    // Edges come out grouped by child in node order, not in the order they were read: the parent
    // of x first, which moves z x from last to first.
    EXPECT_EQ(dir.read("network.dat"), "w\nx\ny\nz\nz x\nx y\ny z\n");
    EXPECT_EQ(dir.read("s.txt"), "[w][x|z][y|x][z|y]\n");
}

TEST(OutputNetworkRun, FactorParentIsWrittenOnce) {
    // F has the levels L0 (reference), L1 and L2: its main variable (id 1)
    // and "F L2" (id 2) come from the first file, c (id 3) from the second.
    ScratchDir dir;
    dir.write("f.dat", "ID1 ID2 F\nf1 i1 L0\nf2 i2 L1\nf3 i3 L2\nf4 i4 L0\nf5 i5 L1\nf6 i6 L2\n");
    // The group pairs are (1, 3), (4, 6) and (8, 10), each adding 2 to the residual sum of
    // squares: 6 over 3 degrees of freedom gives variance 2. Around the overall mean the sum is
    // 166/3 over 5, or 166/15. The ratio of the variances is the 83/15 used below, and the squares
    // terms, 2.5 and 1.5, give the 1.
    dir.write("c.dat", "ID1 ID2 c\nf1 i1 1\nf2 i2 4\nf3 i3 8\nf4 i4 3\nf5 i5 6\nf6 i6 10\n");
    dir.write("net-in.dat", "F\nc\nF c\n");
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "f.dat", "-input-data-factor", "-input-data",
                               "-input-data-file", "c.dat", "-input-data-cts", "-input-network", "-input-network-file",
                               "net-in.dat", "-output-network", "-output-network-file", "n.dat",
                               "-output-network-igraph-file-prefix", "g"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("n.dat"), "F\nc\nF c\n");
    // The id column skips 2 because that id belongs to the second variable of F, which is not
    // listed as a node of its own. The edge file must use the same ids, hence 1 and 3.
    EXPECT_EQ(dir.read("g-nodes.dat"), "id name type fileno\n1 F f 1\n3 c c 2\n");
    // The chi-square of F against no parent: 2 (1 + 3 ln(83/15)) (see the
    // in-process test for the derivation).
    EXPECT_EQ(dir.read("g-edges.dat"), "from to chisq\n1 3 12.2647\n");
    EXPECT_NE(lastBlock(r).find("Network Structure: [F][c|F]\n"), std::string::npos);
}

TEST(OutputNetworkRun, NodeDataFilesWithJobsAndRanges) {
    // The report holds only the lines that follow the list of node data files, and is empty when
    // the options choose no part of the data. The other two strings are the complete expected
    // files.
    struct Case {
        std::vector<std::string> options;
        std::string report, discrete, cts;
    };
    // Six individuals in three jobs makes two per job. The header depends on the job number, not
    // on the first individual: job 2 leaves it out, but the plain range 2 to 5 keeps it. Files of
    // jobs 1 and 2 joined in order thus have a single header.
    const Case cases[] = {
        // Job 2 of 3 over six individuals: individuals 3 and 4, no header line.
        {{"-output-network-node-data-job", "2", "3"},
         "Job 2 of 3\nIndividuals 3 to 4\n",
         "f3 i3 x\nf4 i4 y\n",
         "f3 i3 2\nf4 i4 4\n"},
        // Job 1 of 3 keeps the header.
        {{"-output-network-node-data-job", "1", "3"},
         "Job 1 of 3\nIndividuals 1 to 2\n",
         "ID1 ID2 a\nf1 i1 x\nf2 i2 y\n",
         "ID1 ID2 b\nf1 i1 1\nf2 i2 2\n"},
        {{"-output-network-node-data-start-indiv", "2", "-output-network-node-data-end-indiv", "5"},
         "Individuals 2 to 5\n",
         "ID1 ID2 a\nf2 i2 y\nf3 i3 x\nf4 i4 y\nf5 i5 x\n",
         "ID1 ID2 b\nf2 i2 2\nf3 i3 2\nf4 i4 4\nf5 i5 3\n"},
        {{}, "", kDiscrete, kCts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // A new directory for each case keeps files left by an earlier case from satisfying the
        // checks.
        ScratchDir dir;
        std::vector<std::string> options = {"-output-network-node-data-file-prefix", "nd"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        RunResult r = runTarnwick(withNetworkAtoB(dir, options), dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(lastBlock(r), kSep +
                                    "Task name: Task-4\nOutputting network\nNetwork: Task-3\n"
                                    "Network Structure: [a][b|a]\nNetwork output to file: network.dat\n"
                                    "Node data output to files:\n nd-discrete.dat\n nd-cts.dat\n" +
                                    c.report + kSep);
        EXPECT_EQ(dir.read("nd-discrete.dat"), c.discrete);
        EXPECT_EQ(dir.read("nd-cts.dat"), c.cts);
        // Neither input is SNP data, so no file is written for that kind.
        EXPECT_FALSE(dir.exists("nd-SNPs-discrete.dat"));
    }
}

TEST(OutputNetworkRun, SearchedDefaultNetworkAndNamedNetwork) {
    ScratchDir dir;
    dir.write("d.dat", kDiscrete);
    dir.write("c.dat", kCts);
    dir.write("other.dat", "a\nb\n");
    // The search leaves its network as defaultNetwork; the second output
    // names the network read afterwards by its task name.
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "d.dat", "-input-data-discrete", "-input-data",
                               "-input-data-file", "c.dat", "-input-data-cts", "-search-models", "-output-network",
                               "-output-network-file", "searched.dat", "-input-network", "-input-network-name",
                               "plain", "-input-network-file", "other.dat", "-output-network",
                               "-output-network-network-name", "defaultNetwork", "-output-network-file", "again.dat",
                               "-output-network", "-output-network-network-name", "plain", "-output-network-file",
                               "plain.dat"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = body(r.out);
    // The first output names no network and takes the one the search left. The input named plain
    // is the fifth task and still uses up a number, so the next outputs are Task-6 and Task-7.
    EXPECT_NE(out.find("Task name: Task-4\nOutputting network\nNetwork: defaultNetwork\n"), std::string::npos);
    EXPECT_NE(out.find("Task name: Task-6\nOutputting network\nNetwork: defaultNetwork\n"), std::string::npos);
    EXPECT_NE(out.find("Task name: Task-7\nOutputting network\nNetwork: plain\nNetwork Structure: [a][b]\n"),
              std::string::npos);
    const std::string searched = dir.read("searched.dat");
    // Only the node lines are pinned, four characters with their newlines, so this test does not
    // depend on which edges the search chose.
    EXPECT_EQ(searched.substr(0, 4), "a\nb\n");
    // Reading another network in between must leave defaultNetwork as it was, so both outputs have
    // to agree exactly.
    EXPECT_EQ(dir.read("again.dat"), searched);
    EXPECT_EQ(dir.read("plain.dat"), "a\nb\n");
}

TEST(OutputNetworkRun, Failures) {
    {
        // A file that cannot be created stops the run rather than losing the result.
        ScratchDir dir;
        RunResult r = runTarnwick(withNetworkAtoB(dir, {"-output-network-file", "missing/n.dat"}), dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "\nCannot create output file: missing/n.dat!\n\n");
        // The log holds the normal output followed by the error text, so a failure can be traced
        // from the log alone.
        EXPECT_EQ(dir.read("tarnwick.log"), r.out + r.err);
    }
    {
        // igraph files need data at every node for the edge tests; nothing is written.
        ScratchDir dir;
        dir.write("net-in.dat", "x\ny\nx y\n");
        RunResult r = runTarnwick({"-input-network", "-input-network-file", "net-in.dat", "-output-network",
                                   "-output-network-igraph-file-prefix", "g"},
                                  dir);
        EXPECT_EQ(r.status, 1);
        // Only the start of the message is compared, so text after the first line may change
        // without breaking this test.
        EXPECT_EQ(r.err.rfind("Node x has no data!\n", 0), 0u) << r.err;
        EXPECT_FALSE(dir.exists("g-edges.dat"));
        EXPECT_FALSE(dir.exists("g-nodes.dat"));
        EXPECT_FALSE(dir.exists("g-plot.R"));
    }
    {
        ScratchDir dir;
        RunResult r = runTarnwick(withNetworkAtoB(dir, {"-output-network-node-data-job", "4", "3",
                                                        "-output-network-node-data-file-prefix", "nd"}),
                                  dir);
        EXPECT_EQ(r.status, 1);
        // The message is compared whole and ends without a newline, unlike the file error above.
        // The numbers appear in the order given: job 4, total 3.
        EXPECT_EQ(r.err, "The job number, 4, may not be larger than the job total, 3");
        EXPECT_FALSE(dir.exists("nd-cts.dat"));
    }
}

}  // namespace
}  // namespace tarnwick::testing
