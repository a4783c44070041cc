// R's deal package as the peer of the deal network scores: the local
// parameter priors that the priors task writes are read back by an R script
// (tests/interop/deal_oracle.R), which scores the same observations with the
// package's conjugate routine for continuous nodes and its own learning of
// the discrete nodes; node scores and posteriors must agree to the precision
// the priors file carries (six significant digits). Without Rscript and deal
// the test skips, or fails under CI (support/interop_peers.hpp).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "data/all_node_data.hpp"
#include "models/deal/cts_deal_node.hpp"
#include "models/deal/discrete_deal_node.hpp"
#include "models/deal/network_deal.hpp"
#include "support/interop_peers.hpp"
#include "support/test_support.hpp"
#include "tasks/output_priors_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::quietProcess;
using testing::ScratchDir;

std::string oracleScript() { return std::string(TARNWICK_TEST_DATA) + "/../interop/deal_oracle.R"; }

// Discrete D (p, q) and E (u, v, w) with D -> E; continuous U; V on U and D;
// Y on U, V and D; W on U, D and E. Means around 10, so the scores see data
// that are not centred.
struct OracleNetwork {
    OracleNetwork() {
        quietProcess();
        std::mt19937 rng(20240601);
        std::normal_distribution<double> normal;
        auto d = std::make_unique<DiscreteData>("D", 1);
        auto e = std::make_unique<DiscreteData>("E", 1);
        std::vector<double> u, v, y, w;
        for (int i = 0; i < 200; ++i) {
            const bool q = rng() % 3 == 0;
            const unsigned ev = static_cast<unsigned>(rng() % (q ? 2 : 3));
            d->addValue(q ? "q" : "p", false);
            e->addValue(ev == 0 ? "u" : ev == 1 ? "v" : "w", false);
            discrete.emplace_back(q ? "q" : "p", ev == 0 ? "u" : ev == 1 ? "v" : "w");
            u.push_back(10 + 2 * normal(rng));
            v.push_back((q ? 3.0 : -1.0) + 0.8 * u.back() + normal(rng));
            y.push_back(5 + 0.5 * u.back() - 0.7 * v.back() + (q ? 1.0 : 0.0) + 0.5 * normal(rng));
            w.push_back(2 * ev + 0.3 * u.back() + normal(rng));
        }
        columns = {u, v, y, w};
        AllNodeData& store = context.allNodeData();
        store.addData(std::move(d));
        store.addData(std::move(e));
        const char* names[] = {"U", "V", "Y", "W"};
        for (size_t k = 0; k < 4; ++k) {
            auto c = std::make_unique<CtsData>(names[k], 2);
            for (double x : columns[k]) c->addValue(x, false);
            store.addData(std::move(c));
        }
        auto owned = std::make_unique<NetworkDeal>(&store, ScoreType::BIC);
        network = owned.get();
        for (const char* n : {"D", "E", "U", "V", "Y", "W"}) network->addNode(n);
        network->setEdgeTypes({});
        const unsigned D = 1, E = 2, U = 3, V = 4, Y = 5, W = 6;
        for (auto [from, to] : {std::pair{D, E}, {D, V}, {U, V}, {D, Y}, {U, Y}, {V, Y}, {D, W}, {E, W}, {U, W}})
            network->addEdge(from, to);
        context.addNetwork("oracle", std::move(owned));
    }
    void writeInputs(const ScratchDir& dir) const {
        std::FILE* f = std::fopen(dir.file("data.txt").c_str(), "w");
        std::fputs("D E U V Y W\n", f);
        for (size_t i = 0; i < discrete.size(); ++i)
            std::fprintf(f, "%s %s %.17g %.17g %.17g %.17g\n", discrete[i].first.c_str(), discrete[i].second.c_str(),
                         columns[0][i], columns[1][i], columns[2][i], columns[3][i]);
        std::fclose(f);
        dir.write("nodes.txt",
                  "discrete D - -\ndiscrete E D -\ncontinuous U - -\ncontinuous V D U\ncontinuous Y D U,V\n"
                  "continuous W D,E U\n");
    }
    TaskContext context;
    NetworkDeal* network = nullptr;
    std::vector<std::pair<std::string, std::string>> discrete;
    std::vector<std::vector<double>> columns;
};

void expectRelative(double ours, double theirs, double tolerance, const std::string& what) {
    EXPECT_NEAR(ours, theirs, tolerance * std::max(1.0, std::fabs(theirs))) << what;
}

TEST(DealOracle, NodeScoresAndPosteriorsAgreeWithTheRPackage) {
    REQUIRE_PEER(testing::haveRWithDeal(), "Rscript with the R package deal");
    OracleNetwork o;
    ScratchDir dir;
    o.writeInputs(dir);

    OutputPriorsTask priors;
    priors.context = &o.context;
    priors.networkName = "oracle";
    priors.priorsFileName = dir.file("priors.dat");
    priors.doTask();
    o.network->calculateScore();

    const std::string command = "Rscript '" + oracleScript() + "' '" + dir.file("nodes.txt") + "' '" +
                                dir.file("priors.dat") + "' '" + dir.file("data.txt") + "' '" + dir.file("r.txt") +
                                "' > '" + dir.file("r.log") + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << dir.read("r.log");

    std::map<std::string, double> continuousTotals;
    std::map<std::string, int> configurationsSeen;
    std::istringstream lines(dir.read("r.txt"));
    int discreteSeen = 0;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string kind, name;
        in >> kind >> name;
        const unsigned id = o.context.allNodeData().getDataNumber(name);
        if (kind == "discrete") {
            double loglik = 0;
            in >> loglik;
            auto& node = *static_cast<DiscreteDealNode*>(o.network->getNode(id));
            expectRelative(node.calculateScore(o.network->scoreContext()), loglik, 1e-9, "discrete " + name);
            ++discreteSeen;
            continue;
        }
        std::string label, word;
        double loglik = 0, rho = 0, phi = 0;
        in >> label >> loglik >> rho >> phi >> word;
        std::vector<double> mu, tau;
        for (std::string x; in >> x && x != "tau";) mu.push_back(std::stod(x));
        for (double x; in >> x;) tau.push_back(x);
        continuousTotals[name] += loglik;
        ++configurationsSeen[name];

        // The configuration with this label.
        auto& node = *static_cast<CtsDealNode*>(o.network->getNode(id));
        if (label == "-") label.clear();
        unsigned configuration = 0;
        for (const auto& [p, text] : node.parentConfigurationLabels)
            if (text == label) configuration = p == 0 ? 1 : p;
        ASSERT_NE(configuration, 0u) << name << " " << label;
        const LocalParameterPosterior& post = *node.localPosteriors.at(configuration);
        const std::string what = name + " [" + label + "]";
        expectRelative(post.rho, rho, 1e-5, what + " rho");
        expectRelative(post.phi, phi, 1e-5, what + " phi");
        ASSERT_EQ(post.mu.size(), mu.size()) << what;
        for (size_t i = 0; i < mu.size(); ++i) expectRelative(post.mu[i], mu[i], 1e-5, what + " mu");
        ASSERT_EQ(tau.size(), mu.size() * mu.size()) << what;
        for (size_t i = 0; i < tau.size(); ++i)
            expectRelative(post.tau(i / mu.size(), i % mu.size()), tau[i], 1e-5, what + " tau");
    }
    EXPECT_EQ(discreteSeen, 2);
    // U has one configuration, V and Y one per level of D, W one per (D, E) seen.
    EXPECT_EQ(configurationsSeen["U"], 1);
    EXPECT_EQ(configurationsSeen["V"], 2);
    EXPECT_EQ(configurationsSeen["Y"], 2);
    EXPECT_EQ(configurationsSeen["W"], 5);
    for (const auto& [name, total] : continuousTotals) {
        auto& node = *static_cast<CtsDealNode*>(o.network->getNode(o.context.allNodeData().getDataNumber(name)));
        expectRelative(node.calculateScore(o.network->scoreContext()), total, 1e-5, "score of " + name);
    }
}

}  // namespace
}  // namespace tarnwick
