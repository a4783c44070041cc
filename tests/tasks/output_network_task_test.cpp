// The output-network task in-process: the R plotting script line for line,
// file names as R strings, the igraph and node and edge list files with the
// edge chi-squares, factors written once, the job subset and the report.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/output.hpp"
#include "network/io/r_plot_script.hpp"
#include "network/network_test_store.hpp"
#include "support/fatal_check.hpp"
#include "support/test_support.hpp"
#include "tasks/output_network_task.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;
using testing::TestStore;

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line;
    return out;
}

TEST(IgraphPlotScript, LineForLine) {
    // The script's lines for the prefix "out/p", as the file names appear in it.
    const std::string expected = joined({
        "#load igraph library, https://r.igraph.org/\n",
        "library(igraph)\n\n",
        "#load network graph\n",
        "nodes<-read.table(\"out/p-nodes.dat\", header=TRUE)\n",
        "edges<-read.table(\"out/p-edges.dat\", header=TRUE)\n\n",
        "#create graph\n",
        "graph<-graph_from_data_frame(edges, directed = TRUE, vertices = nodes)\n\n",
        "#plot the network and output png file, edit style as required\n\n",
        "#style for continuous nodes\n",
        "shape<-rep(\"circle\", length(nodes$type))\n",
        "vcolor<-rep(\"#eeeeee\", length(nodes$type))\n",
        "vsize<-rep(25, length(nodes$type))\n",
        "color<-rep(\"black\", length(nodes$type))\n\n",
        "#style for discrete nodes\n",
        "shape[nodes$type==\"d\"]<-\"rectangle\"\n",
        "vcolor[nodes$type==\"d\"]<-\"#111111\"\n",
        "vsize[nodes$type==\"d\"]<-20\n",
        "color[nodes$type==\"d\"]<-\"white\"\n\n",
        "#style for factor nodes\n",
        "shape[nodes$type==\"f\"]<-\"rectangle\"\n",
        "vcolor[nodes$type==\"f\"]<-\"#eeeeee\"\n",
        "vsize[nodes$type==\"f\"]<-20\n",
        "color[nodes$type==\"f\"]<-\"black\"\n\n",
        "#edge widths for significances\n",
        "minWidth<-0.3\n",
        "maxWidth<-10\n",
        "edgeMax<-max(edges$chisq)\n",
        "edgeMin<-min(edges$chisq)\n",
        "widths<-((edges$chisq-edgeMin)/(edgeMax-edgeMin))*(maxWidth - minWidth) + minWidth\n",
        // Edges whose chi-squares are all equal would otherwise get the width
        // 0/0 and not be drawn at all.
        "widths[is.nan(widths)]<-maxWidth\n",
        "styles<-rep(1, length(widths))\n\n",
        "#plot to a png file\n",
        "png(filename=\"out/p.png\", width=800, height=800)\n\n",
        "plot(graph, vertex.shape=shape, vertex.size=vsize, vertex.color=vcolor, vertex.label.color=color, "
        "edge.width=widths, edge.lty=styles, edge.color=\"black\", edge.arrow.size=1.5)\n\n",
        "#finish png file\n",
        "dev.off()\n\n",
    });
    EXPECT_EQ(igraphPlotScript("out/p-nodes.dat", "out/p-edges.dat", "out/p.png"), expected);

    ScratchDir dir;
    writeIgraphPlotScript(dir.file("p-plot.R"), "out/p-nodes.dat", "out/p-edges.dat", "out/p.png");
    EXPECT_EQ(dir.read("p-plot.R"), expected);
}

TEST(IgraphPlotScript, FileNamesAreRStringLiterals) {
    struct Case {
        std::string text, literal;
    };
    const Case cases[] = {
        {"out/net-nodes.dat", "\"out/net-nodes.dat\""},
        {"", "\"\""},
        {"my \"best\" net", "\"my \\\"best\\\" net\""},
        {"C:\\runs\\net", "\"C:\\\\runs\\\\net\""},
        {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
        {std::string("x\x01y\x7f", 4), "\"x\\x01y\\x7f\""},
        {"caf\xc3\xa9 #1 $x", "\"caf\xc3\xa9 #1 $x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rString(c.text), c.literal);
    }
    const std::string script = igraphPlotScript("a\"b-nodes.dat", "a\"b-edges.dat", "a\"b.png");
    EXPECT_NE(script.find("nodes<-read.table(\"a\\\"b-nodes.dat\", header=TRUE)\n"), std::string::npos);
    EXPECT_NE(script.find("png(filename=\"a\\\"b.png\", width=800, height=800)\n"), std::string::npos);
}

// Runs an output-network task on the network registered as "net", the way
// the runner does, and returns what it printed.
std::string runTask(TaskContext& context, OutputNetworkTask& task) {
    quietProcess();
    task.name = "out";
    task.context = &context;
    task.initialise();
    task.doTask();
    task.outputResults();
    return processState().logBuffer;
}

TEST(OutputNetworkFiles, DiscreteParentOfContinuousNode) {
    TestStore s;
    s.discrete("a", 1, {"x", "y", "x", "y", "x", "y"});
    s.cts("b", 2, {1, 2, 2, 4, 3, 6});
    auto network = s.networkOf({"a", "b"});
    network->addEdgeByName("a", "b");
    s.context->addNetwork("net", std::move(network));

    ScratchDir dir;
    OutputNetworkTask task;
    task.igraphPrefix = dir.file("g");
    task.networkFile = dir.file("net.dat");
    task.structureFile = dir.file("net.txt");
    const std::string printed = runTask(*s.context, task);

    EXPECT_EQ(dir.read("g-nodes.dat"), "id name type fileno\n1 a d 1\n2 b c 2\n");
    // b by level of a: x {1, 2, 3} (RSS 2, variance 2/2 = 1) and y {2, 4, 6}
    // (RSS 8, variance 4); without a: mean 3, RSS 16, variance 16/5 = 3.2.
    // The log-likelihoods differ by -RSS/(2 variance) and -n/2 ln(variance)
    // terms: chi-square = 2 (-1 - 1 - 1.5 ln 1 - 1.5 ln 4 + 2.5 + 3 ln 3.2)
    // = 3.82002.
    EXPECT_EQ(dir.read("g-edges.dat"), "from to chisq\n1 2 3.82002\n");
    EXPECT_EQ(dir.read("g-plot.R"), igraphPlotScript(task.igraphPrefix + "-nodes.dat", task.igraphPrefix + "-edges.dat",
                                                     task.igraphPrefix + ".png"));
    EXPECT_EQ(dir.read("net.dat"), "a\nb\na b\n");
    EXPECT_EQ(dir.read("net.txt"), "[a][b|a]\n");

    const std::string p = task.igraphPrefix;
    EXPECT_EQ(printed, "Network: net\nNetwork Structure: [a][b|a]\n"
                       "Network output to igraph files:\n " + p + "-nodes.dat\n " + p + "-edges.dat\n"
                       "R code to plot network using igraph package: " + p + "-plot.R\n"
                       "Network output to file: " + dir.file("net.dat") + "\n"
                       "Network output in bnlearn format to file: " + dir.file("net.txt") + "\n");
    // The edge tests leave the network as it was.
    Network* written = s.context->getNetwork("net");
    EXPECT_EQ(written->scoreType, ScoreType::BIC);
    EXPECT_EQ(written->getStructureString(0), "[a][b|a]");
}

TEST(OutputNetworkFiles, FactorIsWrittenOnceWithTypeF) {
    // A factor F with levels L0 (reference), L1 and L2 over six individuals:
    // its main variable marks L1, "F L2" marks L2; c is continuous.
    TestStore s;
    auto main = std::make_unique<CtsData>("F", 1);
    main->isFactor = true;
    main->factorName = "F";
    main->factorLevelName = "L1";
    auto level = std::make_unique<CtsData>("F L2", 1);
    level->isFactorLevel = true;
    level->factorName = "F";
    level->factorLevelName = "L2";
    for (int l : {0, 1, 2, 0, 1, 2}) {
        main->addValue(l == 1, false);
        level->addValue(l == 2, false);
    }
    s.store().addData(std::move(main));
    s.store().addData(std::move(level));
    s.store().addFactorGroup("F", {"F L2"});
    s.cts("c", 2, {1, 4, 8, 3, 6, 10});
    auto network = s.networkOf({"F", "c"});
    network->addEdgeByName("F", "c");
    ASSERT_EQ(network->nodes.size(), 3u);
    ASSERT_EQ(network->getNode(3)->parents.size(), 2u);
    s.context->addNetwork("net", std::move(network));

    ScratchDir dir;
    OutputNetworkTask task;
    task.igraphPrefix = dir.file("g");
    task.networkFile = dir.file("net.dat");
    runTask(*s.context, task);

    EXPECT_EQ(dir.read("net.dat"), "F\nc\nF c\n");
    EXPECT_EQ(dir.read("g-nodes.dat"), "id name type fileno\n1 F f 1\n3 c c 2\n");
    // c on the two indicators fits the level means 2, 5 and 9 (RSS 6, 3
    // degrees of freedom, variance 2); without F: mean 16/3, RSS 166/3,
    // variance 166/15. chi-square = 2 (-1.5 - 3 ln 2 + 2.5 + 3 ln(166/15))
    // = 2 (1 + 3 ln(83/15)) = 12.2647.
    EXPECT_EQ(dir.read("g-edges.dat"), "from to chisq\n1 3 12.2647\n");
}

TEST(OutputNetworkFiles, NodesWithoutParentsGiveHeadersOnly) {
    TestStore s;
    s.cts("x", 1);
    s.cts("y", 1, {2, 1, 5});
    s.context->addNetwork("net", s.networkOf({"x", "y"}));
    ScratchDir dir;
    OutputNetworkTask task;
    task.igraphPrefix = dir.file("g");
    const std::string printed = runTask(*s.context, task);
    EXPECT_EQ(dir.read("g-edges.dat"), "from to chisq\n");
    EXPECT_EQ(dir.read("g-nodes.dat"), "id name type fileno\n1 x c 1\n2 y c 1\n");
    // Only the igraph prefix: no node and edge list file.
    EXPECT_TRUE(task.networkFile.empty());
    EXPECT_EQ(printed.find("Network output to file"), std::string::npos);
}

TEST(OutputNetworkFiles, FileThatCannotBeCreatedStopsTheRun) {
    TestStore s;
    s.cts("x", 1);
    s.context->addNetwork("net", s.networkOf({"x"}));
    ScratchDir dir;
    const std::string missing = dir.file("no-such-dir/out");
    struct Case {
        std::string networkFile, structureFile, igraphPrefix, failing;
    };
    // The node and edge list goes to the scratch directory where it is not
    // the failing file (it would otherwise default to network.dat here).
    const Case cases[] = {
        {missing, "", "", missing},
        {dir.file("net.dat"), missing, "", missing},
        {dir.file("net.dat"), "", missing, missing + "-edges.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        OutputNetworkTask task;
        task.networkFile = c.networkFile;
        task.structureFile = c.structureFile;
        task.igraphPrefix = c.igraphPrefix;
        EXPECT_FATAL(runTask(*s.context, task),
                     "^\nCannot create output file: " + c.failing + "!\n\n$");
    }
}

TEST(OutputNetworkTask, JobSubsetSetsTheIndividuals) {
    TestStore s;
    s.cts("x", 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    struct Case {
        unsigned job, total, start, end;
    };
    // w = 10 / 3: job i runs from floor((i - 1) w + 1) to floor(i w), the last to 10.
    for (const Case& c : {Case{1, 3, 1, 3}, Case{2, 3, 4, 6}, Case{3, 3, 7, 10}, Case{1, 1, 1, 10}}) {
        OutputNetworkTask task;
        task.context = s.context.get();
        task.jobNumber = c.job;
        task.jobTotal = c.total;
        task.initialise();
        EXPECT_EQ(task.startIndividual, c.start) << c.job << " of " << c.total;
        EXPECT_EQ(task.endIndividual, c.end) << c.job << " of " << c.total;
    }
    OutputNetworkTask noJob;
    noJob.context = s.context.get();
    noJob.startIndividual = 2;
    noJob.endIndividual = 5;
    noJob.initialise();
    EXPECT_EQ(noJob.startIndividual, 2u);
    EXPECT_EQ(noJob.endIndividual, 5u);
}

}  // namespace
}  // namespace tarnwick
