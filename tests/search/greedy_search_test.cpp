// The greedy search and its moves, in-process.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <tuple>
#include <vector>

#include "frame/output.hpp"
#include "frame/random.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/bnlearn/scoring_cache_builder.hpp"
#include "network/edge_rules.hpp"
#include "search/greedy_search.hpp"
#include "search/incremental_strategy.hpp"
#include "search/moves.hpp"
#include "search/restart_networks.hpp"
#include "support/fatal_check.hpp"
#include "support/genotype_study.hpp"
#include "support/test_data.hpp"
#include "support/test_support.hpp"
#include "tasks/search_network_models_task.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {
namespace {

using testing::addCts;
using testing::addDiscrete;
using testing::quietProcess;

// Mixed data drawn from a known network (a small generator of the test's own):
//   d1 -> d2 (discrete, 3 levels), d1 -> c1, c1 -> c2, d2 -> c2, c2 -> c3,
// with individual 5 missing in c3, so every node leaves it out.
struct MixedData {
    // A fixed seed makes the data the same in each run, so two objects built with the same n hold
    // identical values. Tests that compare two searches rely on this. n must be at least 5 for the
    // missing value in c3 to exist.
    explicit MixedData(size_t n, unsigned seed = 5) : network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None) {
        quietProcess();
        std::mt19937 rng(seed);
        std::normal_distribution<double> normal;
        auto store = std::make_unique<DiscreteData>("d1", 1);
        auto d2 = std::make_unique<DiscreteData>("d2", 1);
        auto c1 = std::make_unique<CtsData>("c1", 2), c2 = std::make_unique<CtsData>("c2", 2),
             c3 = std::make_unique<CtsData>("c3", 2);
        for (size_t i = 0; i < n; ++i) {
            unsigned a = rng() % 3;
            // d2 copies d1 in about 70% of cases and is drawn at random otherwise, which can also
            // hit the same level: they agree with probability 0.7 + 0.3 / 3 = 0.8. The second draw
            // happens only when the first is 7 or more, so editing this line shifts all the values
            // after it.
            unsigned b = (rng() % 10 < 7) ? a : rng() % 3;
            double x1 = 2.0 * a + normal(rng);
            // Only level 1 of d2 shifts c2, by 1.5; levels 0 and 2 leave it alone. The effect
            // therefore belongs to the category and is not a trend over the level numbers.
            double x2 = 0.8 * x1 + (b == 1 ? 1.5 : 0.0) + normal(rng);
            double x3 = -0.7 * x2 + normal(rng);
            store->addValue(std::to_string(a), false);
            d2->addValue(std::to_string(b), false);
            c1->addValue(x1, false);
            c2->addValue(x2, false);
            // The index counts from 0, so i == 4 is individual 5. The flag marks the value as
            // missing although a number is passed with it.
            c3->addValue(x3, i == 4);
        }
        AllNodeData& s = context.allNodeData();
        // The store takes ownership, and the order of these calls fixes the numbers: d1 is 1, d2
        // is 2, c1 is 3, c2 is 4 and c3 is 5. Tests that name edges by number depend on it.
        s.addData(std::move(store));
        s.addData(std::move(d2));
        s.addData(std::move(c1));
        s.addData(std::move(c2));
        s.addData(std::move(c3));
        for (const char* name : {"d1", "d2", "c1", "c2", "c3"}) network.addNode(name);
        network.setEdgeTypes({});
    }
    // Must stay declared before network: members are constructed in this order, and network is
    // given a pointer to the node data held in here. Destruction runs the other way, so the data
    // outlives the network.
    TaskContext context;
    NetworkBNLearn network;
};

TEST(GreedySearch, RunningScoreEqualsAFullRescoreAfterEveryMove) {
    MixedData m(600);
    // This test drives the strategy by hand, so it takes the steps itself: exclusions,
    // preparation, beginSearch, the starting score, then start, which fills the table of candidate
    // moves. endSearch closes the sequence after the last move.
    m.network.buildExcludedIndividuals();
    m.network.prepareForSearch();
    m.network.beginSearch();
    double score = m.network.calculateSearchScore();
    IncrementalStrategy strategy(m.network);
    strategy.start();
    unsigned moves = 0;
    // makeBestMove adds the gain of the move to score through the reference and returns false once
    // no candidate gains enough, which ends the loop.
    while (strategy.makeBestMove(score)) {
        ++moves;
        // Score the network afresh, without the search's cache.
        auto cache = std::move(m.network.scoringCache);
        const double full = m.network.calculateScore();
        // The cache has to be back before the next makeBestMove, which continues the search with
        // it.
        m.network.scoringCache = std::move(cache);
        // The running score is a sum of gains, so rounding may separate it slightly from a fresh
        // score. The tolerance is relative to the size of the score for that reason.
        EXPECT_NEAR(score, full, 1e-9 * std::fabs(full)) << "after move " << moves;
    }
    m.network.endSearch();
    // The generating network has five edges and the search starts from none, so fewer than five
    // moves would mean that the loop above checked too little.
    EXPECT_GE(moves, 5u);
}

// The table's entries in order: key, from, to.
std::vector<std::tuple<double, unsigned, unsigned>> tableOf(const CandidateMoves& table) {
    std::vector<std::tuple<double, unsigned, unsigned>> entries;
    for (auto it = table.begin(); it != table.end(); ++it) {
        // The iterator gives a handle in second, and the entry is looked up through it. Copying
        // the entries out in table order makes a comparison of two tables sensitive to order as
        // well as content.
        const CandidateMoves::Entry& e = table.entry(it->second);
        entries.emplace_back(e.key, e.from, e.to);
    }
    return entries;
}

TEST(GreedySearch, CandidatesScoredInBatchesFillTheSameTableAsOneList) {
    // Batches of 1, 3 and 7 candidates against one list: the same entries,
    // keys bit for bit, after the start and after every move.
    for (size_t batch : {size_t{1}, size_t{3}, size_t{7}}) {
        // Both objects use the default seed, so the two strategies see the same data while sharing
        // no state of their networks.
        MixedData whole(600), batched(600);
        double scores[2];
        // Five nodes have only 5 * 4 = 20 ordered pairs, so a limit of 2^30 puts all the
        // candidates in one list, while 1, 3 and 7 split them.
        IncrementalStrategy strategies[2] = {IncrementalStrategy(whole.network, size_t{1} << 30),
                                             IncrementalStrategy(batched.network, batch)};
        NetworkBNLearn* networks[2] = {&whole.network, &batched.network};
        for (int k = 0; k < 2; ++k) {
            networks[k]->buildExcludedIndividuals();
            networks[k]->prepareForSearch();
            networks[k]->beginSearch();
            scores[k] = networks[k]->calculateSearchScore();
            strategies[k].start();
        }
        // Two empty tables would compare equal, so the test stops here if there is nothing to
        // compare.
        ASSERT_FALSE(strategies[0].candidates().empty());
        EXPECT_EQ(tableOf(strategies[0].candidates()), tableOf(strategies[1].candidates())) << "batch " << batch;
        unsigned moves = 0;
        // The round in which neither network moves is compared and counted too, so moves ends one
        // above the number of moves taken.
        for (bool more = true; more; ++moves) {
            bool moved[2];
            for (int k = 0; k < 2; ++k) {
                // Ties are broken with the shared random generator. Seeding before each of the two
                // calls gives both strategies the same draw; without it the second would continue
                // where the first stopped and could pick another move from the same tie group.
                seedRandom(moves + 1);
                moved[k] = strategies[k].makeBestMove(scores[k]);
            }
            ASSERT_EQ(moved[0], moved[1]);
            more = moved[0];
            EXPECT_EQ(tableOf(strategies[0].candidates()), tableOf(strategies[1].candidates()))
                << "batch " << batch << ", move " << moves;
            // Exact equality is intended: the batch size may change how the work is divided, but
            // not a single bit of the result.
            EXPECT_EQ(scores[0], scores[1]);
            EXPECT_EQ(whole.network.getStructureString(0), batched.network.getStructureString(0));
        }
        EXPECT_GE(moves, 5u);
        for (NetworkBNLearn* network : networks) network->endSearch();
    }
}

// A network of more than two items of 1,024 nodes lists the moves into a
// node on the threads and offers them a listed run at a time: batches that
// end inside a run (7, 1,000) fill the same table, bit for bit, as one list
// on one thread, after the start and after each of four moves (under the
// log-likelihood, where every addition gains and enters the table).
TEST(GreedySearch, MovesListedOnTheThreadsFillTheSameTableInBatches) {
    // With the three traits there are 2,103 nodes, which is 2 * 1,024 + 55: two full items and a
    // short third one.
    constexpr int kIndividuals = 80, kSnps = 2100;
    testing::ScratchDir dir;
    // Genotypes are drawn first, then the noise of t1, t2 and t3 for each individual. Changing
    // that order changes the data.
    testing::FixedStream r{3};
    std::vector<std::vector<int>> g(kSnps, std::vector<int>(kIndividuals));
    for (auto& snp : g)
        for (int& v : snp) v = static_cast<int>(r.next(3));
    testing::writeFileset(dir, "g", g);
    std::string traits = "FAMID ID t1 t2 t3\n";
    for (int i = 0; i < kIndividuals; ++i) {
        // The two SNPs with an effect lie far apart, at index 40 among the first 1,024 and at
        // index 1500 among the second. The noise of t1 runs from 0 to 999 / 400, about 2.5, and t3
        // is noise alone.
        const double t1 = g[40][i] + static_cast<double>(r.next(1000)) / 400.0;
        const double t2 = 0.8 * t1 + g[1500][i] + static_cast<double>(r.next(1000)) / 500.0;
        traits += cat("F", i, " I", i, " ", t1, " ", t2, " ", static_cast<double>(r.next(1000)) / 100.0, "\n");
    }
    dir.write("traits.dat", traits);
    struct Run {
        // The order of the members matters: strategy is destroyed first, then the network in
        // created, then the context with the data. The pointer network owns nothing and is a typed
        // view of created.
        TaskContext context;
        std::unique_ptr<Network> created;
        NetworkBNLearn* network = nullptr;
        std::unique_ptr<IncrementalStrategy> strategy;
        double score = 0;
    };
    quietProcess();
    auto start = [&](Run& run, size_t batch, unsigned threads) {
        // The thread count is a setting of the whole process and not of a Run, so it is set again
        // whenever the test switches between the two.
        setThreadsOption(threads);
        testing::loadDataFile(run.context, dir.file("g.bed"), InputDataType::DiscreteSnpBinary, 1);
        testing::loadDataFile(run.context, dir.file("traits.dat"), InputDataType::Cts, 2);
        run.created = run.context.createNetworkFromData();
        run.network = dynamic_cast<NetworkBNLearn*>(run.created.get());
        // Every addition gains under the log-likelihood: all of them enter the table.
        run.network->scoreType = ScoreType::LogLike;
        run.network->buildExcludedIndividuals();
        run.network->prepareForSearch();
        run.network->beginSearch();
        run.score = run.network->calculateSearchScore();
        run.strategy = std::make_unique<IncrementalStrategy>(*run.network, batch);
        run.strategy->start();
    };
    for (size_t batch : {size_t{7}, size_t{1000}}) {
        Run whole, batched;
        start(whole, size_t{1} << 30, 1);
        start(batched, batch, 3);
        // The 2,100 SNPs into each of 3 traits give 6,300 additions, and the 6 ordered pairs of
        // traits lift the count above that.
        ASSERT_GT(whole.strategy->candidates().size(), 3u * kSnps);
        EXPECT_EQ(tableOf(whole.strategy->candidates()), tableOf(batched.strategy->candidates())) << batch;
        for (unsigned moves = 0; moves < 4; ++moves) {
            bool moved[2];
            int k = 0;
            for (Run* run : {&whole, &batched}) {
                // The single-list run keeps to one thread and the batched run to three, in the
                // moves as in the start, so a difference caused by either threads or batches would
                // show.
                setThreadsOption(run == &whole ? 1 : 3);
                seedRandom(moves + 1);
                moved[k++] = run->strategy->makeBestMove(run->score);
            }
            ASSERT_TRUE(moved[0] && moved[1]);
            EXPECT_EQ(tableOf(whole.strategy->candidates()), tableOf(batched.strategy->candidates()))
                << "batch " << batch << ", move " << moves;
            EXPECT_EQ(whole.score, batched.score);
        }
        for (Run* run : {&whole, &batched}) run->network->endSearch();
    }
    // Puts the process-wide setting back to one thread for the tests that follow.
    setThreadsOption(1);
}

TEST(GreedySearch, CachedScoresAgreeWithTheFullPassOnEveryCandidate) {
    MixedData m(800);
    m.network.buildExcludedIndividuals();
    // These are static members shared by all searches in the process. The recorded maximum is
    // cleared first so that an earlier search cannot leak into this result, and verify is switched
    // off again afterwards.
    ScoringCache::verify = true;
    ScoringCache::largestRelativeDifference = 0;
    GreedySearch search;
    // search is called straight after the exclusions are built; the preparation and beginSearch
    // steps of the strategy tests are not repeated by the caller.
    search.search(m.network);
    ScoringCache::verify = false;
    EXPECT_LT(ScoringCache::largestRelativeDifference, 1e-9);
}

TEST(GreedySearch, FindsTheTrueNetworkOnEnoughData) {
    MixedData m(4000);
    m.network.buildExcludedIndividuals();

    NetworkBNLearn truth(&m.context.allNodeData(), ScoreType::BIC, ScoreFix::None);
    for (const char* name : {"d1", "d2", "c1", "c2", "c3"}) truth.addNode(name);
    truth.setEdgeTypes({});
    // The numbers follow the order of the data: d1 -> d2, d1 -> c1, c1 -> c2, d2 -> c2, c2 -> c3.
    for (auto [from, to] : std::initializer_list<std::pair<unsigned, unsigned>>{{1, 2}, {1, 3}, {3, 4}, {2, 4}, {4, 5}})
        truth.addEdge(from, to);
    // The true network needs its own exclusions. Individual 5 drops out of both networks, so the
    // two scores rest on the same 3,999 individuals and can be compared.
    truth.buildExcludedIndividuals();
    const double trueScore = truth.calculateScore();

    GreedySearch search;
    seedRandom(1);
    const double found = search.search(m.network);
    // The search may end above the generating network, since noise can favour another one, but it
    // must not end below it. The 1e-9 only absorbs rounding.
    EXPECT_GE(found, trueScore - 1e-9);
    // The equivalence classes are compared, not the directed structures: turning d1 -> d2 round
    // creates no new collider and leaves the score as it was, so either direction is a correct
    // answer.
    EXPECT_EQ(m.network.getPDAGString(), truth.getPDAGString());
}

TEST(GreedySearch, TiesAreBrokenByTheRandomGenerator) {
    // a and b hold the same values: a -> b and b -> a gain the same. The tie
    // group is {(1,2), (2,1)}; the move taken is member rand() mod 2.
    // Seed 1 draws 41 (odd: b -> a), seed 3 draws 48 (even: a -> b).
    for (auto [seed, expected] : std::initializer_list<std::pair<uint32_t, const char*>>{{1, "[b][a|b]"}, {3, "[a][b|a]"}}) {
        quietProcess();
        TaskContext context;
        addDiscrete(context.allNodeData(), "a", {"x", "x", "y", "y", "x", "y", "x", "x"});
        addDiscrete(context.allNodeData(), "b", {"x", "x", "y", "y", "x", "y", "x", "x"});
        // With 5 x and 3 y, a variable alone has log-likelihood 5 ln(5/8) + 3 ln(3/8), about
        // -5.29, and 0 once its twin is its parent. Both directions gain 5.29. Reversing the edge
        // later gains 0, so the first draw decides the final structure.
        NetworkBNLearn network(&context.allNodeData(), ScoreType::LogLike, ScoreFix::None);
        network.addNode("a");
        network.addNode("b");
        network.setEdgeTypes({});
        network.buildExcludedIndividuals();
        seedRandom(seed);
        GreedySearch search;
        search.search(network);
        EXPECT_EQ(network.getStructureString(0), expected) << "seed " << seed;
    }
}

TEST(GreedySearch, GainsOfAtMostTheToleranceAreNotTaken) {
    quietProcess();
    TaskContext context;
    // Independent variables: every edge lowers the BIC score.
    addDiscrete(context.allNodeData(), "a", {"x", "y", "x", "y"});
    // Each of the four combinations of a and b occurs once, so an edge adds nothing to the
    // likelihood, while its extra parameter costs 0.5 ln 4, about 0.69.
    addDiscrete(context.allNodeData(), "b", {"x", "x", "y", "y"});
    NetworkBNLearn network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None);
    network.addNode("a");
    network.addNode("b");
    network.setEdgeTypes({});
    network.buildExcludedIndividuals();
    GreedySearch search;
    const double score = search.search(network);
    EXPECT_EQ(network.getStructureString(0), "[a][b]");
    // Each variable contributes 4 ln 0.5 for its four values and pays 0.5 ln 4 for its one free
    // parameter; together that is -10 ln 2, about -6.93.
    EXPECT_NEAR(score, 2 * (4 * std::log(0.5)) - 2 * 0.5 * std::log(4.0), 1e-12);
}

TEST(CandidateMoves, KindsFollowTheWhitelistAndEdgeTypes) {
    quietProcess();
    TaskContext context;
    addDiscrete(context.allNodeData(), "d", {"x", "y"});
    addCts(context.allNodeData(), "c", {1, 2});
    addCts(context.allNodeData(), "e", {1, 3});
    NetworkBNLearn network(&context.allNodeData(), ScoreType::BIC, ScoreFix::None);
    for (const char* n : {"d", "c", "e"}) network.addNode(n);
    network.setEdgeTypes({});
    EXPECT_EQ(candidateKind(network, 1, 2), MoveKind::Addition);   // discrete -> continuous allowed
    EXPECT_EQ(candidateKind(network, 2, 1), MoveKind::None);   // continuous -> discrete never
    // The same pair now gets a different answer: asking for the existing edge means removing it,
    // and asking for its opposite means turning it round.
    network.addEdge(2, 3);
    EXPECT_EQ(candidateKind(network, 2, 3), MoveKind::Removal);
    EXPECT_EQ(candidateKind(network, 3, 2), MoveKind::Reversal);
    network.constraints.whitelistEdges.insert({2, 3});
    EXPECT_EQ(candidateKind(network, 2, 3), MoveKind::None);   // a whitelisted edge is never removed
    EXPECT_EQ(candidateKind(network, 3, 2), MoveKind::None);   // nor reversed, unless both directions are whitelisted
    network.constraints.whitelistEdges.insert({3, 2});
    EXPECT_EQ(candidateKind(network, 3, 2), MoveKind::Reversal);
    // Edge 1 -> 3 is discrete to continuous and would otherwise be an addition, as 1 -> 2 was
    // above, so the blacklist alone rules it out.
    network.constraints.blacklistEdges.insert({1, 3});
    EXPECT_EQ(candidateKind(network, 1, 3), MoveKind::None);
}

// The search's flat edge rules must answer exactly as the network does.
TEST(CandidateMoves, FlatEdgeRulesAgreeWithTheNetwork) {
    quietProcess();
    TaskContext context;
    AllNodeData& store = context.allNodeData();
    addDiscrete(store, "d1", {"x", "y", "x"}, 1);
    addDiscrete(store, "d2", {"x", "x", "y"}, 1);
    addCts(store, "c1", {1, 2, 3}, 2);
    addCts(store, "c2", {2, 1, 3}, 2);
    addCts(store, "c3", {3, 1, 2}, 3);
    auto f = std::make_unique<CtsData>("f", 2);
    f->isFactor = true;
    f->factorName = "f";
    auto level = std::make_unique<CtsData>("f b", 2);
    level->isFactorLevel = true;
    level->factorName = "f";
    // The level column is the complement of the factor column, 1, 0, 1 against 0, 1, 0, so the two
    // hold different values.
    for (double v : {0.0, 1.0, 0.0}) { f->addValue(v, false); level->addValue(1 - v, false); }
    store.addData(std::move(f));
    store.addData(std::move(level));
    store.addFactorGroup("f", {"f b"});
    NetworkBNLearn network(&store, ScoreType::BIC, ScoreFix::None);
    for (const char* n : {"d1", "d2", "c1", "c2", "c3", "f"}) network.addNode(n);
    network.setEdgeTypes({{2, 3}});
    // The constraints overlap on purpose of the comparison: c2 is listed here and is also the
    // target of whitelisted edges from 1 and 6, and d2 is listed below and is the source of
    // whitelisted edge 2 -> 3.
    network.addNoParentNode("c2");
    network.addNoChildNode("d2");
    network.constraints.whitelistEdges.insert({4, 5});
    network.constraints.whitelistEdges.insert({2, 3});
    network.constraints.whitelistEdges.insert({1, 4});
    network.constraints.whitelistEdges.insert({6, 4});
    network.constraints.blacklistEdges.insert({1, 3});
    // One existing edge is whitelisted (1 -> 4) and one is not (6 -> 3), so removals and reversals
    // are asked about in both situations.
    network.addEdge(1, 4);
    network.addEdge(6, 3);
    // Built after the last constraint and edge, so that it describes the same state of the network
    // that the loops below query.
    const EdgeRules rules(network);
    // The loops cover all ordered pairs, including a node with itself.
    for (const auto& [to, b] : network.nodes) {
        std::vector<unsigned> into;
        for (const auto& [from, a] : network.nodes) {
            EXPECT_EQ(rules.canHaveEdge(from, to), network.canHaveEdge(from, to)) << from << " -> " << to;
            EXPECT_EQ(candidateKind(network, rules, *a, *b), candidateKind(network, from, to)) << from << " -> " << to;
            if (network.constraints.whitelistEdges.count({from, to})) into.push_back(from);
        }
        const auto listed = rules.whitelistedInto(to);
        // The comparison depends on order: the listed parents must come in the order of
        // network.nodes. For node 4 the whitelist holds 1 -> 4 and 6 -> 4.
        EXPECT_EQ(std::vector<unsigned>(listed.begin(), listed.end()), into) << "into " << to;
    }
}

TEST(RestartNetworks, SingleNodeNetworkStaysWithoutEdges) {
    quietProcess();
    TaskContext context;
    addCts(context.allNodeData(), "x", {1, 2, 3, 5});
    std::string name;
    // Called for its effect on the context, which then holds a network for the task to start from;
    // the returned pointer is not needed here.
    context.getPreviousNetwork(name);
    SearchNetworkModelsTask task;
    task.context = &context;
    task.randomRestarts = 2;
    task.jitterRestarts = 1;
    task.doTask();
    EXPECT_EQ(task.minRandomEdges, 0u);
    // The test sets none of these four limits, so the task works them out. The maximum is above
    // zero although one node allows no edge, so building a restart network must finish without
    // placing any.
    EXPECT_EQ(task.maxRandomEdges, 3u);
    EXPECT_EQ(task.minJitterEdges, 0u);
    EXPECT_EQ(task.maxJitterEdges, 1u);
    EXPECT_EQ(task.network->getStructureString(0), "[x]");
}

TEST(RestartNetworks, RandomEdgesAndJitterStepsKeepTheNetworkAcyclic) {
    MixedData m(50);
    m.network.buildExcludedIndividuals();
    NetworkBNLearn scratch(&m.context.allNodeData(), ScoreType::BIC, ScoreFix::None);
    makeSearchNetwork(scratch, m.network);
    seedRandom(17);
    for (int round = 0; round < 50; ++round) {
        // Five nodes hold at most 5 * 4 / 2 = 10 edges without a loop, so a request for up to 15
        // also covers more edges than can fit. The last argument selects random edges when false
        // and jitter steps when true.
        makeRestartNetwork(scratch, m.network, 1, 15, false);
        EXPECT_FALSE(scratch.hasLoop());
        EXPECT_TRUE(scratch.isValid());
        makeRestartNetwork(scratch, m.network, 1, 5, true);
        EXPECT_FALSE(scratch.hasLoop());
        EXPECT_TRUE(scratch.isValid());
    }
}

// A start network with a loop is refused, naming the loop.
TEST(SearchTask, StartNetworkWithALoopIsRefused) {
    quietProcess();
    TaskContext context;
    addCts(context.allNodeData(), "a", {1, 2, 3, 4});
    addCts(context.allNodeData(), "b", {2, 1, 4, 3});
    std::string name;
    Network* network = context.getPreviousNetwork(name);
    // addEdge accepts both directions without checking for loops; the refusal comes from doTask,
    // which takes up this same network through the context.
    network->addEdge(1, 2);
    network->addEdge(2, 1);
    SearchNetworkModelsTask task;
    task.context = &context;
    EXPECT_FATAL(task.doTask(), "The network contains a loop: (a -> b -> a|b -> a -> b)!");
}

}  // namespace
}  // namespace tarnwick
