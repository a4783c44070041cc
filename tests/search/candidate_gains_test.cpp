// The gains of candidate moves scored through twins, in runs into one node
// with the node's parents changed and put back candidate after candidate,
// against making each move on the network, rescoring and undoing it: on
// mixed data (SNPs, a discrete variable, a factor, a missing value) and a
// network with edges, so that the candidates add, remove and reverse edges,
// a factor's with its level nodes among them, on 1 and 3 threads.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "network/edge_rules.hpp"
#include "nodes/candidate_fits.hpp"
#include "search/candidate_gains.hpp"
#include "search/moves.hpp"
#include "support/genotype_study.hpp"
#include "support/test_support.hpp"

namespace tarnwick {
namespace {

using testing::ScratchDir;

// g.bed/.bim/.fam: 6 SNPs of 150 individuals (SNP 2 missing for one);
// traits.dat: three traits (one value missing); groups.dat: a 3-level
// variable; factor.dat: a factor of three levels.
void writeStudy(const ScratchDir& dir) {
    constexpr int kIndividuals = 150, kSnps = 6;
    testing::FixedStream r{7};
    std::vector<std::vector<int>> g(kSnps, std::vector<int>(kIndividuals));
    for (auto& snp : g)
        for (int& v : snp) v = static_cast<int>(r.next(3));
    g[2][40] = -1;
    testing::writeFileset(dir, "g", g);
    std::string traits = "FAMID ID t1 t2 t3\n", groups = "FAMID ID a\n", factor = "FAMID ID f\n";
    for (int i = 0; i < kIndividuals; ++i) {
        const unsigned a = r.next(3), f = r.next(3);
        const double noise = static_cast<double>(r.next(1000)) / 250.0;
        const double t1 = 1.2 * g[0][i] + 0.9 * f + noise;
        const double t2 = 0.6 * t1 - 0.8 * a + static_cast<double>(r.next(1000)) / 300.0;
        const double t3 = 0.5 * t2 + g[1][i] + static_cast<double>(r.next(1000)) / 200.0;
        const std::string id = cat("F", i, " I", i);
        traits += cat(id, " ", t1, " ", t2, " ", i == 12 ? std::string("NA") : cat(t3), "\n");
        groups += cat(id, " a", a, "\n");
        factor += cat(id, " f", f, "\n");
    }
    dir.write("traits.dat", traits);
    dir.write("groups.dat", groups);
    dir.write("factor.dat", factor);
}

class CandidateGains : public ::testing::Test {
protected:
    void SetUp() override { testing::quietProcess(); }
    void TearDown() override { setThreadsOption(1); }
};

// Starts a search on the network: the score of its start.
double startSearch(NetworkBNLearn& network) {
    network.buildExcludedIndividuals();
    network.prepareForSearch();
    network.beginSearch();
    return network.calculateSearchScore();
}

// Every move of every ordered pair, in the order of the nodes into each node, as the search lists them.
std::vector<CandidateMove> everyCandidate(const NetworkBNLearn& network) {
    const EdgeRules rules(network);
    std::vector<CandidateMove> candidates;
    for (const Node* to : rules.nodes())
        for (const Node* from : rules.nodes()) {
            if (from == to) continue;
            const MoveKind kind = candidateKind(network, rules, *from, *to);
            if (kind != MoveKind::None) candidates.push_back({from->nodeId, to->nodeId, kind});
        }
    return candidates;
}

TEST_F(CandidateGains, EqualMakingRescoringAndUndoingEachMove) {
    ScratchDir dir;
    writeStudy(dir);
    TaskContext context;
    testing::loadDataFile(context, dir.file("g.bed"), InputDataType::DiscreteSnpBinary, 1);
    testing::loadDataFile(context, dir.file("traits.dat"), InputDataType::Cts, 2);
    testing::loadDataFile(context, dir.file("groups.dat"), InputDataType::Discrete, 3);
    testing::loadDataFile(context, dir.file("factor.dat"), InputDataType::Factor, 4);
    std::unique_ptr<Network> created = context.createNetworkFromData();
    auto& network = dynamic_cast<NetworkBNLearn&>(*created);
    // Edges to remove and reverse: the factor's into t1, SNPs' and the discrete variable's into traits.
    for (const auto& [from, to] : {std::pair{"f", "t1"}, {"rs1", "t1"}, {"t1", "t2"}, {"a", "t2"}, {"rs2", "t3"}})
        network.addEdgeByName(from, to);
    const double s = startSearch(network);
    const std::vector<CandidateMove> candidates = everyCandidate(network);
    size_t kinds[4] = {0, 0, 0, 0}, factorMoves = 0;
    const unsigned factor = network.allNodeData->getDataNumber("f");
    std::vector<double> expected(candidates.size());
    for (size_t c = 0; c < candidates.size(); ++c) {
        const CandidateMove& m = candidates[c];
        ++kinds[static_cast<int>(m.kind)];
        factorMoves += m.from == factor || m.to == factor;
        makeMove(network, m.from, m.to);
        expected[c] = network.scoreWithNodesRescored(s, m.to, m.kind == MoveKind::Reversal ? m.from : 0) - s;
        undoMove(network, m.from, m.to, m.kind);
    }
    EXPECT_GE(kinds[static_cast<int>(MoveKind::Removal)], 5u);
    EXPECT_GE(kinds[static_cast<int>(MoveKind::Reversal)], 1u);
    EXPECT_GE(kinds[static_cast<int>(MoveKind::Addition)], 20u);
    EXPECT_GE(factorMoves, 3u);

    // With candidates pruned, a gain not above 0 may come out as another one not above 0.
    for (bool pruning : {false, true})
        for (unsigned threads : {1u, 3u}) {
            setThreadsOption(threads);
            CandidateFloor::enabled = pruning;
            std::vector<double> gains;
            computeCandidateGains(network, candidates, s, gains);
            CandidateFloor::enabled = true;
            ASSERT_EQ(gains.size(), candidates.size());
            for (size_t c = 0; c < candidates.size(); ++c) {
                const std::string label = cat(pruning ? "pruned, " : "", threads, " threads, ", candidates[c].from, " -> ",
                                              candidates[c].to, " kind ", static_cast<int>(candidates[c].kind));
                if (pruning && expected[c] <= 0) EXPECT_LE(gains[c], 0) << label;
                else EXPECT_EQ(gains[c], expected[c]) << label;
            }
        }
    network.endSearch();
}

// Two traits, each constant among the few individuals of the last genotype
// of one SNP: scoring that SNP into the trait meets a zero variance. The
// warnings come once a node, in the order of the candidates (into t1
// first, from a SNP far down the list; into t2 from one near its start),
// as making each move prints them, whatever the threads and however
// their items finish.
TEST_F(CandidateGains, ZeroVarianceWarningsComeInCandidateOrderOnAnyNumberOfThreads) {
    constexpr int kIndividuals = 60, kSnps = 700, kLateSnp = 650, kEarlySnp = 20;
    ScratchDir dir;
    testing::FixedStream r{11};
    std::vector<std::vector<int>> g(kSnps, std::vector<int>(kIndividuals));
    for (auto& snp : g)
        for (int& v : snp) v = static_cast<int>(r.next(3));
    for (int i = 0; i < kIndividuals; ++i) {
        g[kLateSnp][i] = i < 4 ? 2 : static_cast<int>(r.next(2));
        g[kEarlySnp][i] = i >= 56 ? 2 : static_cast<int>(r.next(2));
    }
    testing::writeFileset(dir, "g", g);
    std::string traits = "FAMID ID t1 t2\n";
    for (int i = 0; i < kIndividuals; ++i) {
        const double t1 = i < 4 ? 1.5 : static_cast<double>(r.next(1000)) / 100.0;
        const double t2 = i >= 56 ? -2.25 : static_cast<double>(r.next(1000)) / 100.0;
        traits += cat("F", i, " I", i, " ", t1, " ", t2, "\n");
    }
    dir.write("traits.dat", traits);
    TaskContext context;
    testing::loadDataFile(context, dir.file("g.bed"), InputDataType::DiscreteSnpBinary, 1);
    testing::loadDataFile(context, dir.file("traits.dat"), InputDataType::Cts, 2);
    std::unique_ptr<Network> created = context.createNetworkFromData();
    auto& network = dynamic_cast<NetworkBNLearn&>(*created);
    const double s = startSearch(network);
    const std::vector<CandidateMove> candidates = everyCandidate(network);
    ASSERT_GT(candidates.size(), 2u * 512u);   // enough for three threads
    auto unwarned = [&] {
        for (auto& [id, node] : network.nodes) node->zeroVarianceWarned = false;
        processState().logBuffer.clear();
    };
    unwarned();
    for (const CandidateMove& m : candidates) {
        makeMove(network, m.from, m.to);
        network.scoreWithNodesRescored(s, m.to, m.kind == MoveKind::Reversal ? m.from : 0);
        undoMove(network, m.from, m.to, m.kind);
    }
    const std::string expected = processState().logBuffer;
    const std::string warning = " has 0 variance, therefore a network score cannot be calculated! ***\n";
    ASSERT_EQ(expected, "*** WARNING: variable t1" + warning + "*** WARNING: variable t2" + warning);
    for (unsigned threads : {1u, 3u}) {
        setThreadsOption(threads);
        unwarned();
        std::vector<double> gains;
        computeCandidateGains(network, candidates, s, gains);
        EXPECT_EQ(processState().logBuffer, expected) << threads << " threads";
    }
    network.endSearch();
}

}  // namespace
}  // namespace tarnwick
