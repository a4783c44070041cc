#pragma once
// A continuous node of a deal network: for every configuration of its
// discrete parents a Normal-inverse-Gamma prior on its regression, derived
// from the continuous joint prior, and the conjugate posterior.
//
// Parametrisation (per configuration): the regression coefficients beta
// (intercept first) given the variance s2 are Normal with mean mu and
// precision tau / s2, and s2 is inverse Gamma with shape rho / 2 and scale
// phi / 2.

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "models/deal/matrix_routines.hpp"
#include "nodes/cts_node.hpp"

namespace tarnwick {

class NetworkDeal;

struct CtsMasterPrior {
    Vector means;   // over V = the node, then its continuous parents in id order
    Matrix phi;     // |V| x |V|, symmetric
    double nu = 0;
};

struct LocalParameterPrior {
    Vector mu;   // intercept, then one coefficient per continuous parent in parent order
    double phi = 0;
    double rho = 0;
    Matrix tau;          // k + 1 square
    Matrix tauInverse;   // k + 1 square
};

struct LocalParameterPosterior {
    Vector mu;
    double phi = 0;
    double rho = 0;
    Matrix tau;
};

// What the posterior and the score need of the observations of every
// configuration c = 1 .. C, over the variables (y, x1 .. xk) of the node and
// its continuous parents: the number of observations, the means and the
// centred sums of products.
struct ObservationStatistics {
    size_t variables = 0;        // k + 1
    unsigned configurations = 0;
    std::vector<uint32_t> counts;     // by c - 1
    std::vector<double> means;        // (c - 1) * variables + v
    std::vector<double> products;     // (c - 1) * variables^2 + a * variables + b

    const double* meansOf(unsigned c) const { return &means[(c - 1) * variables]; }
    const double* productsOf(unsigned c) const { return &products[(c - 1) * variables * variables]; }
};

class CtsDealNode : public CtsNode {
public:
    using CtsNode::CtsNode;

    double prepareAndCalculateScore(const ScoreContext& context) override;
    // The log marginal likelihood of the node's observations under the local
    // parameter priors, in closed form from the observation statistics.
    double calculateScore(const ScoreContext& context) override;
    void clearModel() override;
    void addToCtsJointPrior(CtsJointPrior& record) override;
    // The regression fit; its observation statistics follow when they are needed.
    void fitParameters() override;
    // The priors and posteriors are laid out over every configuration.
    bool recordsForEveryConfiguration() const override { return true; }

    void setUpMasterPrior(NetworkDeal& network);
    void setUpLocalPrior();
    void calculateLocalPosterior();
    void calculateObservationStatistics();

    // The same log marginal likelihood summed observation by observation:
    // each observation scored with the Student t predictive density of the
    // current parameters, which then take the conjugate update by that one
    // observation. After the walk `updated` holds the parameters of every
    // configuration (which equal the posteriors).
    double calculateScoreByObservations(std::map<unsigned, LocalParameterPosterior>* updated = nullptr);

    // The fit for the network's score: inside a search a fit of a parent set
    // the node had before is taken again instead of refitting.
    void fitForNetwork(const NetworkDeal& network);

    // The observations of configuration c in data order: rows (1, x1 .. xk) and responses.
    void observationsOf(unsigned c, std::vector<Vector>& rows, Vector& values);
    // Changes whenever the fit in use (or its statistics) changes.
    uint64_t fitStamp() const { return fitStamp_; }
    unsigned observationCount(unsigned c) const {
        return c >= 1 && c <= statistics.configurations ? statistics.counts[c - 1] : 0;
    }

    std::map<unsigned, std::unique_ptr<CtsMasterPrior>> masterPriors;
    std::map<unsigned, std::unique_ptr<LocalParameterPrior>> localPriors;
    std::map<unsigned, std::unique_ptr<LocalParameterPosterior>> localPosteriors;
    ObservationStatistics statistics;
    bool statisticsCurrent = false;

private:
    using ParentKey = std::vector<std::pair<unsigned, unsigned>>;
    // One fit with its statistics, kept so that a search can take it again.
    struct FitSlot {
        ParentKey key;
        std::map<unsigned, RegressionParameters*> parameters;
        std::vector<std::unique_ptr<RegressionParameters>> ownedParameters;
        size_t parametersInUse = 0;
        std::vector<uint32_t> fitCounts;
        std::vector<double> fitResidualSums;
        bool fitCurrent = false;
        ObservationStatistics statistics;
        bool statisticsCurrent = false;
        uint64_t generation = 0;
        uint64_t lastUse = 0;
        bool valid = false;
    };
    void swapWith(FitSlot& slot);
    void parentKey(ParentKey& key) const;
    // The posterior of one configuration from its prior and statistics.
    void posteriorOf(unsigned c, const LocalParameterPrior& prior, LocalParameterPosterior& out);
    // Coefficient columns of the covariates, in parent order.
    void covariateColumns(std::vector<const double*>& columns) const;

    void refreshIndividualConfigurations();

    static constexpr size_t kMaxSpareFits = 128;
    std::vector<FitSlot> spares_;
    bool configurationsStale_ = false;
    ParentKey currentKey_;
    uint64_t currentGeneration_ = 0;
    bool currentKeyValid_ = false;

    // What the derived models were built from, so that a step whose inputs
    // are unchanged keeps its results: the fit in use changes fitStamp_, new
    // local priors change priorStamp_; the master prior remembers its inputs.
    bool posteriorsCurrent() const {
        return posteriorValid_ && posteriorFit_ == fitStamp_ && posteriorPrior_ == priorStamp_;
    }
    uint64_t fitStamp_ = 1, priorStamp_ = 1;
    std::vector<double> masterInputs_, inputScratch_;
    // What the master prior was last checked against, for the check that
    // reads no inputs: the build of the joint prior just before the current
    // one, the same sample size, positions and discrete parents, and none of
    // those positions recomputed in the current build.
    uint64_t masterBuild_ = 0;
    double masterSampleSize_ = 0;
    std::vector<int> masterPositions_;
    std::vector<std::pair<int, uint32_t>> masterDigits_;
    bool masterValid_ = false, masterUnchanged_ = false, priorsValid_ = false;
    uint64_t posteriorFit_ = 0, posteriorPrior_ = 0;
    bool posteriorValid_ = false;
    uint64_t scoreFit_ = 0, scorePrior_ = 0;
    bool scoreValid_ = false;
    double lastScore_ = 0;
    // ln Gamma of the last few arguments: rho stays while the priors move.
    struct GammaMemo {
        double logGamma(double a);
        double arguments[8] = {};
        double values[8] = {};
        size_t used = 0, next = 0;
    } gammaMemo_;
    uint64_t useClock_ = 0;
    ParentKey keyScratch_;

    // Scratch of the prior and posterior steps, kept to avoid allocation.
    std::vector<int> positions_;                 // layout positions of V
    std::vector<std::pair<int, uint32_t>> digits_;   // (discrete position, radix) of the discrete parents
    std::vector<unsigned> configurationOfJoint_;
    std::vector<double> massScratch_;
    std::vector<double> phiScaleScratch_;   // by configuration, then a, b: the size of phi's terms
    std::vector<int> coefficientPositions_;
    std::vector<double> coefficientValues_;
    Matrix a_, b_, c_;
    Vector u_, v_, w_, rhs_;
    LocalParameterPosterior posteriorScratch_;
    std::vector<const double*> columns_;
    std::vector<double> shifts_, deviations_;
    std::vector<uint32_t> offsets_, fill_, order_;
};

}  // namespace tarnwick
