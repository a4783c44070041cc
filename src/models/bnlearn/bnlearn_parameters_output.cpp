// The bnlearn network's priors and posteriors files. The posteriors file
// (conditional probabilities of the discrete nodes, regressions of the
// continuous ones) is also the parameter file that simulation reads back.

#include <string>

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/output_file.hpp"
#include "frame/text.hpp"
#include "models/bnlearn/discrete_bnlearn_node.hpp"
#include "models/bnlearn/network_bnlearn.hpp"
#include "models/parameters_output_blocks.hpp"
#include "nodes/cts_node.hpp"

namespace tarnwick {

namespace {


// Walks the node's configurations from the reset state, adding one line of level name and
// probability for each. The walk moves the node's current configuration, which is why the node is
// not const.
void appendDiscretePosteriors(std::string& out, DiscreteBNLearnNode& node) {
    out += cat(discreteNodeHeading(node), node.getDisplayName(), "\n");
    const bool labelled = node.parentConfigurationLabels.size() > 1;
    if (labelled) out += cat(" DISCRETE PARENTS: ", discreteParentList(node), "\n");
    // A parent heading is written only when the label differs from the previous one, so
    // consecutive configurations with the same parents share one heading.
    std::string lastLabel;
    node.resetConfiguration();
    do {
        const unsigned p = node.parentConfigurationIndex();
        if (labelled) {
            auto label = node.parentConfigurationLabels.find(p);
            // The iterator is dereferenced just below, so a configuration without a label has to
            // end the run here.
            if (label == node.parentConfigurationLabels.end()) {
                printError(cat("Problem outputting posterior for discrete node ", node.getDisplayName(), "!"));
                fatalError("");
            }
            if (label->second != lastLabel) {
                out += cat(" ", label->second, ":\n");
                lastLabel = label->second;
            }
        }
        out += cat("  ", node.getLevelName(0), ": ");
        const double probability = node.conditionalProbability(node.configurationIndex(), p);
        // An exact zero is written as a bare 0 and bypasses appendNumber.
        if (probability == 0) out += "0";
        else appendNumber(out, probability);
        out += "\n";
    } while (node.nextConfiguration());
    out += "\n";
}

}  // namespace

void NetworkBNLearn::outputPriors(const std::string& fileName) {
    buildParameterLabels();
    writeWholeFile(fileName, "Priors for nodes are not used in Tarnwick when using a bnlearn type network\n" +
                             std::string(77, '=') + "\n\n");
}

void NetworkBNLearn::outputPosteriors(const std::string& fileName) {
    // Comes first because appendDiscretePosteriors looks up each node's parentConfigurationLabels.
    buildParameterLabels();
    std::string out = "Posteriors:\n===========\n\n";
    // Discrete nodes precede continuous ones; a node that fails its cast is left out silently.
    for (auto& [id, node] : discreteNodes)
        if (auto* d = dynamic_cast<DiscreteBNLearnNode*>(node)) appendDiscretePosteriors(out, *d);
    for (auto& [id, node] : continuousNodes)
        if (auto* c = dynamic_cast<CtsNode*>(node)) appendRegressionBlock(out, *c);
    // The text is written in one go at the end, so a fatal label error above comes before this
    // file is written.
    writeWholeFile(fileName, out);
}

}  // namespace tarnwick
