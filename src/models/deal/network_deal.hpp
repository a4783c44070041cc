#pragma once
// A network scored by the Bayesian marginal likelihood of the conditional
// Gaussian network under priors built from the imaginary sample size.
//
// Every score builds the priors in three stages: a joint prior over all the
// variables (uniform over the joint configurations of the discrete nodes; for
// each of those, the Gaussian that the fitted regressions of the continuous
// nodes imply), the master prior of every node and configuration of its
// discrete parents, and the node's local parameter prior; the posteriors add
// the data. The stores are kept between scores and refilled in place.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "models/search_scoring.hpp"
#include "network/network.hpp"

namespace tarnwick {

class DiscreteDealNode;
class CtsDealNode;

// Positions 0, 1, ... of the continuous nodes of a network in id order, the
// layout of every continuous joint prior record of that network.
struct JointPriorLayout {
    std::vector<int> positionById;   // -1 for ids that are not continuous nodes
    std::vector<unsigned> ids;       // by position

    int position(unsigned id) const { return id < positionById.size() ? positionById[id] : -1; }
    size_t size() const { return ids.size(); }
};

// The continuous joint prior of one joint configuration of the discrete
// nodes: the mean of every continuous node and the covariance of every pair,
// held densely by layout position. A node's entries exist once the node has
// been added; the covariance of a node with a node that has not been added
// yet reads as 0.
struct CtsJointPrior {
    // Empties the record over the given layout (storage is kept).
    void reset(const JointPriorLayout* newLayout);

    bool hasMean(unsigned id) const {
        const int p = layout ? layout->position(id) : -1;
        return p >= 0 && added[static_cast<size_t>(p)];
    }
    double mean(unsigned id) const { return meanValues[static_cast<size_t>(layout->position(id))]; }
    // By positions, for the inner loops.
    double covarianceAt(size_t a, size_t b) const { return covarianceValues[a * layout->size() + b]; }
    unsigned numberOfMeans() const { return meansAdded; }

    const JointPriorLayout* layout = nullptr;
    std::vector<double> meanValues;         // by position
    std::vector<double> covarianceValues;   // size x size, symmetric; the diagonal holds the variances
    std::vector<uint8_t> added;             // by position
    unsigned meansAdded = 0;
    std::string label;
};

class NetworkDeal : public Network, public SearchScoring {
public:
    NetworkDeal(AllNodeData* allNodeData, ScoreType scoreType) : Network(allNodeData, scoreType, ScoreFix::None) {}
    ~NetworkDeal() override;

    double calculateScore() override;
    ScoreContext scoreContext() override;
    void calculatePosteriors() override;
    void prepareDealPosteriors() override { calculatePosteriors(); }
    void buildParameterLabels() override;
    void outputPriors(const std::string& fileName) override;
    void outputPosteriors(const std::string& fileName) override;
    NetworkKind kind() const override { return NetworkKind::Deal; }
    std::string getScoreTypeName() const override { return "deal standard"; }
    void addNodeForData(unsigned nodeId) override;

    // ---- search scoring: no node scores are kept, every score is in full ----
    // Between these the data and the excluded individuals stay as they are,
    // so a node refitted for a parent set it had before takes that fit again.
    void prepareForSearch() override {}
    void beginSearch() override;
    void endSearch() override;
    double calculateSearchScore() override { return calculateScore(); }
    void recalculateNodeScore(unsigned) override {}
    double sumNodeScores() override { return calculateScore(); }

    // The record of joint configuration j, created empty when absent.
    CtsJointPrior* getCtsJointPrior(unsigned jointIndex);
    // Variance of a (fatal when a is not in the record) for a = b, else the
    // covariance of a and b, 0 when either is not in the record.
    double covarianceInJointPrior(const CtsJointPrior& record, unsigned a, unsigned b) const;

    // ---- joint configurations of the discrete nodes ----
    // J = product of the numbers of levels of the discrete deal nodes (1 without any).
    unsigned numberOfJointConfigurations() const { return jointCount_; }
    // The levels of the discrete deal nodes (in id order) at joint configuration j (1-based).
    const uint32_t* jointLevels(unsigned j) const { return jointLevels_.data() + (j - 1) * discreteDealNodes.size(); }
    // discreteJointPrior[j] without the map lookup.
    double jointPriorAt(unsigned j) const { return jointPriorValues_[j - 1]; }
    // Position of a discrete deal node in discreteDealNodes, -1 for other ids.
    int discretePosition(unsigned id) const {
        return id < discretePositionById_.size() ? discretePositionById_[id] : -1;
    }
    const JointPriorLayout& jointPriorLayout() const { return layout_; }
    // Counts the builds of the continuous joint prior.
    uint64_t jointBuild() const { return jointBuilds_; }
    // Whether the continuous node at a layout position entered the joint
    // prior records afresh in the last build (the others kept their entries).
    bool jointRecomputed(size_t position) const { return position >= recomputed_.size() || recomputed_[position]; }
    // Inside a search, a number that no earlier search had (fits and counts
    // made under it may be taken again); 0 outside a search.
    uint64_t reuseGeneration() const { return inSearch_ ? searchGeneration_ : 0; }

    std::map<unsigned, double> discreteJointPrior;
    std::map<unsigned, std::string> jointConfigurationLabels;
    std::map<unsigned, std::unique_ptr<CtsJointPrior>> ctsJointPriors;
    std::map<unsigned, std::string> ctsNodeNames;
    // The discrete and continuous deal nodes of the network, in id order (not owned).
    std::vector<DiscreteDealNode*> discreteDealNodes;
    std::vector<CtsDealNode*> ctsDealNodes;

private:
    void warnOfSmallSampleSize() const;
    enum NodeKind : int { kOtherNode = 0, kDiscreteDealNode = 1, kCtsDealNode = 2 };
    // Refreshes the node lists and the joint layout from the node maps.
    void collectDealNodes();
    void fitAllNodes();
    void buildDiscreteJointPrior();
    void buildCtsJointPrior();
    // The nodes in the order of the layered passes (a node once all its
    // parents are placed); fatal on a loop.
    void topologicalOrder(std::vector<Node*>& order);

    JointPriorLayout layout_;
    std::vector<int> discretePositionById_;
    std::vector<uint32_t> jointLevels_;       // J rows of one level per discrete deal node
    std::vector<double> jointPriorValues_;   // by j - 1
    std::vector<std::pair<unsigned, unsigned>> jointSignature_;   // (id, levels) the tables were built for
    unsigned jointCount_ = 0;
    bool jointTablesBuilt_ = false;
    std::vector<Node*> order_;
    // The order and the fits the records were last built from: a prefix of
    // the order whose nodes kept their fits keeps its entries.
    std::vector<Node*> builtOrder_;
    std::vector<uint64_t> builtStamps_;
    std::vector<uint8_t> recomputed_, keep_;
    // Changes whenever the joint configurations or the layout are made anew;
    // the records were last emptied under recordsEpoch_.
    uint64_t jointEpoch_ = 1;
    uint64_t recordsEpoch_ = 0;
    uint64_t jointBuilds_ = 0;
    bool inSearch_ = false;
    uint64_t searchGeneration_ = 0;
    std::vector<std::pair<Node*, int>> scoreOrder_;   // every node in id order, with its kind
    bool listsBuilt_ = false;
};

}  // namespace tarnwick
