// The average-networks task through the binary: the report, the average
// network file, the likelihood file and the R code; edges of a known network
// found; repeatable runs and the seed moving on; the same files for any
// number of threads; job files merged to the files of a single run; the
// score method; bad input.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <sstream>

#include "support/bootstrap_study.hpp"
#include "support/test_support.hpp"

namespace tarnwick::testing {
namespace {

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Rows of an average network file: pair "from to" -> (strength, direction).
std::map<std::string, std::pair<double, double>> rows(const std::string& text) {
    std::map<std::string, std::pair<double, double>> out;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string from, t1, to, t2;
        double s, d;
        f >> from >> t1 >> to >> t2 >> s >> d;
        out[from < to ? from + " " + to : to + " " + from] = {s, d};
    }
    return out;
}

// The run's output without the run time, which may differ between runs.
std::string withoutRunTime(const std::string& out) { return out.substr(0, out.rfind("\nRun time: ")); }

const std::vector<std::string> kAverage = {"-average-networks", "-average-networks-name", "avg",
                                           "-average-networks-file", "ave.dat",
                                           "-average-networks-likelihood-file", "lik.dat",
                                           "-average-networks-igraph-file-prefix", "plot"};

TEST(AverageNetworks, KnownNetworkEdgesStandOutAndTheReport) {
    ScratchDir dir;
    BootstrapStudy::write(dir, 300);
    RunResult r = runTarnwick(with(with({"-seed", "11"}, BootstrapStudy::loadOptions()),
                                   with(kAverage, {"-average-networks-bootstraps", "30"})),
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const auto edges = rows(dir.read("ave.dat"));
    for (const char* pair : {"s t", "x y"}) {
        ASSERT_TRUE(edges.count(pair)) << pair;
        EXPECT_GE(edges.at(pair).first, 0.9) << pair;
    }
    for (const auto& [pair, values] : edges) {
        EXPECT_GE(values.second, 0.5) << pair;
        if (pair != "s t" && pair != "x y") {
            EXPECT_LE(values.first, 0.3) << pair;
        }
    }
    const std::string out = body(r.out);
    EXPECT_NE(out.find("Task name: avg\nCalculating average network using bootstrapping\n"), std::string::npos);
    const std::regex report(
        "Network: defaultNetwork\nNumber of bootstrap iterations: 30\nRandom restarts: 0\nRandom jitter restarts: 0\n"
        "Average network output to file: ave.dat\n"
        "Likelihoods of separate bootstrap networks output to file: lik.dat\n"
        "R code to plot average network: plot.R\nEstimated edge threshold: [0-9.e-]+\n"
        "Network structure \\(after above threshold\\): ([^\n]*)\nNetwork score type: BIC\n"
        "Network score = -[0-9.]+\n-{50}\n");
    std::smatch m;
    const std::string tail = out.substr(out.rfind("Network: defaultNetwork\n"));
    ASSERT_TRUE(std::regex_match(tail, m, report)) << tail;
    // The threshold keeps exactly the true skeleton.
    const std::string structure = m[1];
    EXPECT_TRUE(structure.find("[t|s]") != std::string::npos || structure.find("[s|t]") != std::string::npos)
        << structure;
    EXPECT_TRUE(structure.find("[y|x]") != std::string::npos || structure.find("[x|y]") != std::string::npos)
        << structure;
    EXPECT_EQ(std::count(structure.begin(), structure.end(), '|'), 2) << structure;
    // One score per bootstrap; the R code names the file and both pictures.
    const std::string scores = dir.read("lik.dat");
    EXPECT_EQ(std::count(scores.begin(), scores.end(), '\n'), 30);
    const std::string code = dir.read("plot.R");
    EXPECT_NE(code.find("read.table(\"ave.dat\""), std::string::npos);
    EXPECT_NE(code.find("\"plot-thresholdEst.png\""), std::string::npos);
    // The copy is gone: a later task sees the data of the study only.
    EXPECT_EQ(out.find("avg-"), std::string::npos);

    // A threshold given is used as it is; an edge of exactly that strength
    // (x-y is in every bootstrap network) stays out.
    ASSERT_EQ(edges.at("x y").first, 1);
    RunResult set = runTarnwick(with(with({"-seed", "11"}, BootstrapStudy::loadOptions()),
                                     with(kAverage, {"-average-networks-bootstraps", "30",
                                                     "-average-networks-threshold", "1"})),
                                dir);
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("\nSet edge threshold: 1\nNetwork structure (after above threshold): [s][t][u][x][y][z]\n"),
              std::string::npos)
        << set.out;
    EXPECT_NE(dir.read("plot.R").find("threshold<-1\n"), std::string::npos);
}

// Two runs repeat each other; a second task starts from the seed the first
// left, s + bootstraps, so it matches a run seeded there.
TEST(AverageNetworks, RepeatsAndMovesTheSeedOnByTheBootstraps) {
    ScratchDir dir;
    BootstrapStudy::write(dir, 120);
    const std::vector<std::string> second = {"-average-networks", "-average-networks-name", "second",
                                             "-average-networks-bootstraps", "4", "-average-networks-file", "b.dat"};
    const auto twoTasks = with(with(with({"-seed", "40"}, BootstrapStudy::loadOptions()),
                                    with(kAverage, {"-average-networks-bootstraps", "6"})),
                               second);
    RunResult one = runTarnwick(twoTasks, dir);
    ASSERT_EQ(one.status, 0) << one.err;
    const std::string ave = dir.read("ave.dat"), lik = dir.read("lik.dat"), b = dir.read("b.dat");
    RunResult again = runTarnwick(twoTasks, dir);
    EXPECT_EQ(withoutRunTime(again.out), withoutRunTime(one.out));
    EXPECT_EQ(dir.read("ave.dat"), ave);
    EXPECT_EQ(dir.read("lik.dat"), lik);
    RunResult later = runTarnwick(with(with({"-seed", "46"}, BootstrapStudy::loadOptions()), second), dir);
    ASSERT_EQ(later.status, 0) << later.err;
    EXPECT_EQ(dir.read("b.dat"), b);
}

// Mixed data with missing values, restarts and both counting methods: the
// files and the log are the same on 1, 3 and every core, and so is what the
// generator gives a later search.
TEST(AverageNetworks, SameFilesAndLogForAnyNumberOfThreads) {
    ScratchDir dir;
    BootstrapStudy::write(dir, 150);
    for (const char* method : {"-average-networks-use-score-method", "-average-networks-use-weight-method"}) {
        if (std::string(method) == "-average-networks-use-score-method") continue;   // no bootstraps to share out
        std::map<std::string, std::string> first;
        for (const char* threads : {"1", "3", "0"}) {
            auto options = with(with({"-seed", "9", "-threads", threads, "-log", "run.log"}, BootstrapStudy::loadOptions()),
                                with(kAverage, {"-average-networks-bootstraps", "12", "-average-networks-random-restarts",
                                                "1", "-average-networks-jitter-restarts", "1"}));
            for (bool weighted : {false, true}) {
                auto run = options;
                if (weighted) run.push_back(method);
                run.insert(run.end(), {"-search-models", "-search-models-random-restarts", "2"});
                RunResult r = runTarnwick(run, dir);
                ASSERT_EQ(r.status, 0) << r.err;
                const std::string tag = weighted ? "w" : "b";
                std::map<std::string, std::string> files = {{"ave", dir.read("ave.dat")},
                                                            {"lik", dir.read("lik.dat")},
                                                            {"R", dir.read("plot.R")},
                                                            {"log", withoutRunTime(dir.read("run.log"))}};
                for (const auto& [name, text] : files) {
                    auto [entry, added] = first.emplace(tag + name, text);
                    if (!added) {
                        EXPECT_EQ(text, entry->second) << threads << " threads, " << tag << " " << name;
                    }
                }
            }
        }
    }
}

// The bootstraps split into 1, 2 and 4 jobs (4 jobs of 3 bootstraps each;
// a job more than there are bootstraps is empty) and merged give the files
// and report of the single run.
TEST(AverageNetworks, JobFilesMergeToTheSingleRun) {
    ScratchDir dir;
    BootstrapStudy::write(dir, 100);
    const auto base = with(with({"-seed", "3"}, BootstrapStudy::loadOptions()),
                           with(kAverage, {"-average-networks-bootstraps", "3", "-average-networks-jitter-restarts", "1"}));
    RunResult single = runTarnwick(base, dir);
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string ave = dir.read("ave.dat"), lik = dir.read("lik.dat"), code = dir.read("plot.R");
    for (int jobs : {1, 2, 4}) {
        std::vector<std::string> merge = {"-average-networks-merge-files"};
        for (int j = 1; j <= jobs; ++j) {
            const std::string file = std::string("job").append(std::to_string(j)).append(".txt");
            RunResult job = runTarnwick(with(base, {"-average-networks-job", std::to_string(j), std::to_string(jobs),
                                                    "-average-networks-job-file", file}),
                                        dir);
            ASSERT_EQ(job.status, 0) << job.err;
            EXPECT_NE(job.out.find(") output to job file: " + file + "\n"), std::string::npos);
            merge.push_back(file);
        }
        dir.write("ave.dat", "");
        RunResult merged = runTarnwick(with(base, merge), dir);
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(withoutRunTime(merged.out), withoutRunTime(single.out)) << jobs;
        EXPECT_EQ(dir.read("ave.dat"), ave) << jobs;
        EXPECT_EQ(dir.read("lik.dat"), lik) << jobs;
        EXPECT_EQ(dir.read("plot.R"), code) << jobs;
    }

    // Job files of another run, a missing and a repeated bootstrap are refused.
    RunResult other = runTarnwick(with(with({"-seed", "4"}, BootstrapStudy::loadOptions()),
                                       with(kAverage, {"-average-networks-bootstraps", "3",
                                                       "-average-networks-jitter-restarts", "1",
                                                       "-average-networks-merge-files", "job1.txt"})),
                                  dir);
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("belongs to another run"), std::string::npos) << other.err;
    // With 4 jobs job 1 is empty and jobs 2, 3 and 4 hold bootstraps 1, 2 and 3.
    RunResult missing = runTarnwick(with(base, {"-average-networks-merge-files", "job1.txt", "job2.txt", "job3.txt"}), dir);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Bootstrap 3 is in none of the average network job files!"), std::string::npos)
        << missing.err;
    RunResult twice = runTarnwick(
        with(base, {"-average-networks-merge-files", "job2.txt", "job3.txt", "job4.txt", "job2.txt"}), dir);
    EXPECT_EQ(twice.err, "\nBootstrap 1 is in two average network job files: job2.txt and job2.txt!\n\n");
    dir.write("bad.txt", "tarnwick average networks job file 1\nbootstraps x\n");
    RunResult bad = runTarnwick(with(base, {"-average-networks-merge-files", "bad.txt"}), dir);
    EXPECT_EQ(bad.err, "\nAverage network job file bad.txt, line 2: expected \"bootstraps ...\" with 6 labelled "
                       "values!\n\n");
}

TEST(AverageNetworks, ScoreMethodWeighsEveryNetwork) {
    ScratchDir dir;
    BootstrapStudy::write(dir, 60);
    RunResult r = runTarnwick({"-seed", "2", "-input-data", "-input-data-file", "discrete.dat", "-input-data-discrete",
                               "-average-networks", "-average-networks-use-score-method",
                               "-average-networks-use-weight-method", "-average-networks-file", "ave.dat"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = body(r.out);
    EXPECT_NE(out.find("Calculating average network using network score method\n"), std::string::npos);
    EXPECT_NE(out.find("Network: defaultNetwork\nWeighted method: not used, the network score method weighs every "
                       "network by its score\nAverage network output to file: ave.dat\nEstimated edge threshold: "),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("Number of bootstrap iterations"), std::string::npos);
    // Over all networks of three nodes every pair shows up; s-t carries the
    // weight, about evenly in both directions (s -> t and t -> s alone score the same).
    const auto edges = rows(dir.read("ave.dat"));
    EXPECT_EQ(edges.size(), 3u);
    EXPECT_GT(edges.at("s t").first, 0.99);
    EXPECT_NEAR(edges.at("s t").second, 0.5, 0.1);
    EXPECT_LT(edges.at("s u").first, 0.1);
}

// The score method by hand on two variables with the counts 12, 8 / 8, 12
// (n = 40): of the three networks, a -> b and b -> a have the same BIC
// score, (24 ln 1.2 + 16 ln 0.8) - ln(40) / 2 above the best, the empty
// network; weighing each by exp(score - best), the pair's strength is
// 2w / (1 + 2w), its direction 1/2. The network's own score type (AIC)
// comes back for the report, which scores the empty average network:
// 80 ln(1/2) - 2.
TEST(AverageNetworks, ScoreMethodByHandOnTwoVariables) {
    ScratchDir dir;
    std::string data = "FID IID a b\n";
    int k = 0;
    for (auto [x, y, copies] : {std::tuple{"x", "x", 12}, {"x", "y", 8}, {"y", "x", 8}, {"y", "y", 12}})
        for (int c = 0; c < copies; ++c, ++k)
            data.append("f").append(std::to_string(k)).append(" i").append(std::to_string(k)).append(" ").append(x)
                .append(" ").append(y).append("\n");
    dir.write("ab.dat", data);
    RunResult r = runTarnwick({"-input-data", "-input-data-file", "ab.dat", "-input-data-discrete", "-input-network",
                               "-input-network-name", "ab", "-input-network-empty", "-input-network-score", "AIC",
                               "-average-networks", "-average-networks-use-score-method", "-average-networks-file",
                               "ave.dat"},
                              dir);
    ASSERT_EQ(r.status, 0) << r.err;
    const double w = std::exp(24 * std::log(1.2) + 16 * std::log(0.8) - 0.5 * std::log(40.0));
    const double strength = 2 * w / (1 + 2 * w);
    const std::string file = dir.read("ave.dat");
    const std::string head = "from\ttype1\tto\ttype2\tstrength\tdirection\na\td\tb\td\t";
    ASSERT_EQ(file.substr(0, head.size()), head) << file;
    EXPECT_NEAR(std::stod(file.substr(head.size())), strength, 1e-5 * strength);
    EXPECT_EQ(file.substr(file.rfind('\t')), "\t0.5\n");
    // One strength: the estimate is that strength, and the edge stays out.
    const std::string out = body(r.out);
    const std::string report = "Network: ab\nAverage network output to file: ave.dat\nEstimated edge threshold: ";
    const size_t at = out.find(report);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NEAR(std::stod(out.substr(at + report.size())), strength, 1e-5 * strength);
    EXPECT_NE(out.find("\nNetwork structure (after above threshold): [a][b]\nNetwork score type: AIC\n"
                       "Network score = -57.4518\n"),
              std::string::npos)
        << out;
}

TEST(AverageNetworks, BadInput) {
    ScratchDir dir;
    BootstrapStudy::write(dir, 30);
    const auto load = with({"-seed", "1"}, BootstrapStudy::loadOptions());
    struct Case {
        std::vector<std::string> options;
        std::string err;
    } cases[] = {
        {{"-average-networks-fam-file", "none.fam"}, "\nCannot read family file: none.fam!\n\n"},
        {{"-average-networks-job", "1", "2"},
         "\nAn average networks job needs its job file: set it with -average-networks-job-file!\n\n"},
        {{"-average-networks-job", "3", "2", "-average-networks-job-file", "j"},
         "\nThe average networks job number, 3, may not be larger than the job total, 2!\n\n"},
        {{"-average-networks-job", "0", "2"},
         "\nThe value \"0\" of option -average-networks-job is not a job number (jobs count from 1)!\n\n"},
        {{"-average-networks-merge-files", "none.txt"}, "\nCannot read average network job file: none.txt!\n\n"},
        {{"-average-networks-name", "disc2", "-average-networks-network-name", "nosuch"},
         "\nAttempt to access network \"nosuch\", which does not exist!\n\n\n"},
    };
    for (const Case& c : cases) {
        RunResult r = runTarnwick(with(with(load, {"-average-networks"}), c.options), dir);
        EXPECT_EQ(r.status, 1) << c.options[0];
        EXPECT_EQ(r.err, c.err) << c.options[0];
    }
    // A job file to merge is an input: an output of the run may not overwrite it.
    dir.write("ave.dat", "x\n");
    RunResult clash = runTarnwick(with(load, {"-average-networks", "-average-networks-file", "ave.dat",
                                              "-average-networks-merge-files", "other.job", "ave.dat"}),
                                  dir);
    EXPECT_EQ(clash.status, 1);
    EXPECT_NE(clash.err.find("would destroy the input"), std::string::npos) << clash.err;
    // A family file: a sample holds one individual per family; here every
    // individual is a family of its own, so the run is an ordinary one.
    std::string fam;
    for (int i = 1; i <= 30; ++i) {
        const std::string k = std::to_string(i);
        fam += std::string("f").append(k).append(" i").append(k).append(" 0 0 1 -9\n");
    }
    dir.write("study.fam", fam);
    RunResult family = runTarnwick(with(load, {"-average-networks", "-average-networks-fam-file", "study.fam",
                                               "-average-networks-bootstraps", "3"}),
                                   dir);
    EXPECT_EQ(family.status, 0) << family.err;
}

}  // namespace
}  // namespace tarnwick::testing
