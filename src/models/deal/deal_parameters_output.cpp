// The deal network's labels and its priors and posteriors files.

#include <string>

#include "frame/fatal_error.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "models/deal/cts_deal_node.hpp"
#include "models/deal/discrete_deal_node.hpp"
#include "models/deal/network_deal.hpp"
#include "models/parameters_output_blocks.hpp"

namespace tarnwick {

namespace {


// Joins the names in the order of discreteDealNodes, which is also the order buildParameterLabels
// uses for the level names of a joint label. The second name in this heading therefore belongs to
// the second level name of every joint label. Without discrete nodes the result is empty.
std::string allDiscreteNames(const NetworkDeal& network) {
    std::string names;
    for (size_t i = 0; i < network.discreteDealNodes.size(); ++i) {
        if (i) names += ":";
        names += network.discreteDealNodes[i]->getDisplayName();
    }
    return names;
}

// One indented line per row, with a space after every value, the last one included. A matrix
// without rows adds nothing.
void appendMatrixRows(std::string& out, const Matrix& m) {
    for (size_t r = 0; r < m.rows(); ++r) {
        out += "   ";
        for (size_t c = 0; c < m.cols(); ++c) out += cat(m(r, c), " ");
        out += "\n";
    }
}

// Local parameter priors or posteriors of a discrete node: alpha of every
// level under every parent configuration.
void appendDiscreteAlphas(std::string& out, const DiscreteDealNode& node,
                          const std::map<unsigned, std::map<unsigned, double>>& alphas, const char* mismatch) {
    // The loop below walks labels and alphas side by side by position and does not compare their
    // keys, so equal counts are what keeps the label iterator inside its map.
    if (alphas.size() != node.parentConfigurationLabels.size()) fatalError(mismatch);
    out += cat(discreteNodeHeading(node), node.getDisplayName(), "\n");
    // Parent configurations are numbered from 1, and a first key of 0 marks a node without
    // discrete parents, whose levels are printed with neither parent heading nor configuration
    // label.
    const bool hasParents = !alphas.empty() && alphas.begin()->first != 0;
    if (hasParents) out += cat(" DISCRETE PARENTS: ", discreteParentList(node), "\n");
    auto label = node.parentConfigurationLabels.begin();
    for (const auto& [p, levels] : alphas) {
        if (hasParents) out += cat(" ", label->second, ":\n");
        // Advanced even when no label is printed, so that it stays in step with the alphas.
        ++label;
        for (const auto& [level, alpha] : levels) out += cat("  ", node.getLevelName(level), ": ", alpha, "\n");
    }
    out += "\n";
}

// Local parameter priors or posteriors of a continuous node.
template <class Record>
void appendContinuousParameters(std::string& out, const CtsDealNode& node,
                                const std::map<unsigned, std::unique_ptr<Record>>& records, const char* mismatch) {
    if (records.size() != node.parentConfigurationLabels.size()) fatalError(mismatch);
    out += cat(ctsNodeHeading(node), node.getDisplayName(), "\n");
    // Here the text of the first label decides, not a key of 0 as for discrete nodes: the
    // configurations of a continuous node start at 1 even without discrete parents.
    const bool labelled = !node.parentConfigurationLabels.empty() && !node.parentConfigurationLabels.begin()->second.empty();
    if (labelled) out += cat(" DISCRETE PARENTS: ", discreteParentList(node), "\n");
    auto label = node.parentConfigurationLabels.begin();
    for (const auto& [c, record] : records) {
        if (labelled) out += cat(" ", label->second, ":\n");
        ++label;
        // The first entry of mu is the intercept and the rest are the coefficients of the
        // continuous parents, in the order of covariateColumns. The rows and columns of tau below
        // follow the same order.
        out += "  mu: ";
        for (double m : record->mu) out += cat(m, " ");
        out += "\n";
        out += cat("  phi: ", record->phi, "\n");
        out += cat("  rho: ", record->rho, "\n");
        out += "  tau:\n";
        appendMatrixRows(out, record->tau);
    }
    out += "\n";
}

}  // namespace

// Both output methods call this first, so neither depends on the other having run. The node lists
// must be collected before the joint labels, which are built from discreteDealNodes.
void NetworkDeal::buildParameterLabels() {
    collectDealNodes();
    for (auto& [id, node] : nodes) node->buildLabels();

    // Joint labels: the level names of every discrete node at each joint
    // configuration, walked as an odometer with the lowest id fastest.
    jointConfigurationLabels.clear();
    const size_t width = discreteDealNodes.size();
    // With no discrete nodes the product stays 1, which gives a single joint configuration with an
    // empty label.
    uint64_t count = 1;
    for (DiscreteDealNode* node : discreteDealNodes) count *= node->getNumberOfLevels();
    std::vector<unsigned> levels(width, 1);
    // The numbering has to agree with the level table of buildDiscreteJointPrior, since label j is
    // printed beside prior j. With two nodes of 2 and 3 levels, j = 1 to 6 stand for levels 1:1,
    // 2:1, 1:2, 2:2, 1:3 and 2:3.
    for (uint64_t j = 1; j <= count; ++j) {
        std::string label;
        for (size_t k = 0; k < width; ++k) {
            if (k) label += ":";
            label += discreteDealNodes[k]->getLevelName(levels[k]);
        }
        jointConfigurationLabels[static_cast<unsigned>(j)] = label;
        // The first node with a level left moves up and ends the step; the nodes before it,
        // already at their last level, go back to 1.
        for (size_t k = 0; k < width; ++k) {
            if (levels[k] < discreteDealNodes[k]->getNumberOfLevels()) {
                ++levels[k];
                break;
            }
            levels[k] = 1;
        }
    }

    ctsNodeNames.clear();
    // order_ is only scratch space here. buildCtsJointPrior compares against its own copy,
    // builtOrder_, so refilling order_ does not disturb the reuse of joint prior entries.
    topologicalOrder(order_);
    for (Node* node : order_) {
        if (node->isDiscrete || !dynamic_cast<CtsDealNode*>(node)) continue;
        // Keyed by node id, so the means and covariances are later printed in id order, whatever
        // the topological order was.
        ctsNodeNames[node->nodeId] = node->getDisplayName();
        for (const auto& [index, label] : jointConfigurationLabels) {
            CtsJointPrior* record = getCtsJointPrior(index);
            // The first continuous node visited fills the labels and later ones find them set.
            // buildCtsJointPrior clears the labels of the records it keeps, so they are filled
            // anew after a rebuild.
            if (record->label.empty()) record->label = label;
        }
    }
}

// Prints the priors as the pipeline left them and computes none of them; only labels are rebuilt.
// The text is gathered in one string and written at the end, so a failed consistency check stops
// the run before the file is written.
void NetworkDeal::outputPriors(const std::string& fileName) {
    buildParameterLabels();
    std::string out = "Prior Local Probability Distributions:\n======================================\n\n";

    for (DiscreteDealNode* node : discreteDealNodes) {
        out += cat(discreteNodeHeading(*node), node->getDisplayName(), "\n");
        // A single parent configuration needs no telling apart, so its heading and label are left
        // out.
        const bool labelled = node->parentConfigurationLabels.size() >= 2;
        if (labelled) out += cat(" DISCRETE PARENTS: ", discreteParentList(*node), "\n");
        for (const auto& [p, label] : node->parentConfigurationLabels) {
            if (labelled) out += cat(" ", label, ":\n");
            for (unsigned level = 1; level <= node->getNumberOfLevels(); ++level)
                out += cat("  ", node->getLevelName(level), ": ", node->getUniformPriorProbability(), "\n");
        }
        out += "\n";
    }
    for (CtsDealNode* node : ctsDealNodes) appendRegressionBlock(out, *node);

    const std::string discreteNames = allDiscreteNames(*this);
    out += "Joint Priors:\n=============\n\nDiscrete Joint Priors:\n";
    out += cat(" DISCRETE PARENTS: ", discreteNames, "\n");
    // The prior dates from the last buildDiscreteJointPrior while the labels were just rebuilt;
    // the two are paired by position, so their counts must agree.
    if (discreteJointPrior.size() != jointConfigurationLabels.size()) fatalError("Problem setting up discrete prior names!");
    auto jointLabel = jointConfigurationLabels.begin();
    for (const auto& [index, probability] : discreteJointPrior) {
        out += cat(jointLabel->second, ": ", probability, "\n");
        ++jointLabel;
    }

    out += cat("\nContinuous Joint Priors:\n DISCRETE PARENTS: ", discreteNames, "\n");
    for (const auto& [index, record] : ctsJointPriors) {
        out += cat(record->label, ":\n  Means:\n   ");
        // Means are looked up by node id below, so each record must hold as many means as there
        // are named continuous nodes.
        if (ctsNodeNames.size() != record->numberOfMeans())
            fatalError("Problem setting up continuous joint prior means!");
        for (const auto& [id, name] : ctsNodeNames) out += cat(name, ": ", record->mean(id), " ");
        out += "\n  Covariance matrix:\n";
        // Rows and columns both run in id order, matching the line of means above.
        for (const auto& [row, rowName] : ctsNodeNames) {
            out += "   ";
            for (const auto& [column, columnName] : ctsNodeNames)
                out += cat(covarianceInJointPrior(*record, row, column), " ");
            out += "\n";
        }
    }

    out += "\nMaster Priors:\n==============\n\n";
    for (DiscreteDealNode* node : discreteDealNodes) {
        out += cat(discreteNodeHeading(*node), node->getDisplayName(), "\n");
        if (node->configurationLabels.size() > 1) {
            const std::string parentsList = discreteParentList(*node);
            // The node's own name comes before its parents, and the colon is dropped when there
            // are none.
            out += cat(" DISCRETE PARENTS: ", node->getDisplayName(), parentsList.empty() ? "" : ":", parentsList, "\n");
        }
        if (node->configurationLabels.size() != node->masterPrior.size()) fatalError("Problem with discrete master priors!");
        auto label = node->configurationLabels.begin();
        for (const auto& [c, value] : node->masterPrior) {
            out += cat(" ", label->second, ": ", value, "\n");
            ++label;
        }
        out += "\n";
    }
    for (CtsDealNode* node : ctsDealNodes) {
        out += cat(ctsNodeHeading(*node), node->getDisplayName(), "\n");
        const bool discreteParents = showsDiscreteParents(*node);
        if (discreteParents) out += cat(" DISCRETE PARENTS: ", discreteParentList(*node), "\n");
        if (node->configurationLabels.size() != node->masterPriors.size()) fatalError("Problem with continous master priors!");
        const std::vector<unsigned> continuousParents = node->getCtsParentIds();
        auto label = node->configurationLabels.begin();
        for (const auto& [c, master] : node->masterPriors) {
            if (discreteParents) out += cat(label->second, ":\n");
            ++label;
            out += "  Means:\n   ";
            // Mean 0 belongs to the node itself and mean v to continuous parent v - 1. With two
            // continuous parents, means 1 and 2 take their names from entries 0 and 1, and a mean
            // 3 would stop the run.
            for (size_t v = 0; v < master->means.size(); ++v) {
                if (v == 0) {
                    out += node->getDisplayName();
                } else {
                    if (v > continuousParents.size())
                        fatalError("Problem with coefficient names of continuous node for master prior!");
                    out += node->parents.at(continuousParents[v - 1])->getDisplayName();
                }
                out += cat(": ", master->means[v], " ");
            }
            out += "\n  Covariance matrix:\n";
            appendMatrixRows(out, master->phi);
        }
        out += "\n";
    }

    out += "Local Parameter Priors:\n==============\n\n";
    for (DiscreteDealNode* node : discreteDealNodes)
        appendDiscreteAlphas(out, *node, node->localPrior, "Problem with discrete local parameter priors!");
    for (CtsDealNode* node : ctsDealNodes)
        appendContinuousParameters(out, *node, node->localPriors, "Problem with continuous local parameter priors!");
    writeWholeFile(fileName, out);
}

// Uses the same block layout as the local parameter priors, so the two files can be compared node
// by node. The posteriors must already have been calculated, since only labels are rebuilt here.
void NetworkDeal::outputPosteriors(const std::string& fileName) {
    buildParameterLabels();
    std::string out = "Local Parameter Posteriors:\n===========================\n\n";
    for (DiscreteDealNode* node : discreteDealNodes)
        appendDiscreteAlphas(out, *node, node->localPosterior, "Problem with discrete local parameter posteriors!");
    for (CtsDealNode* node : ctsDealNodes)
        appendContinuousParameters(out, *node, node->localPosteriors, "Problem with continuous local parameter posteriors!");
    writeWholeFile(fileName, out);
}

}  // namespace tarnwick
