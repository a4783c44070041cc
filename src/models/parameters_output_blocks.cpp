/*
 * Builds the text pieces of a parameters file by appending to a string the caller owns. The
 * regression block draws on the headings, the parent list and the label test, and joins three
 * records of the node by key: labels and fitted parameters by configuration number, coefficients
 * and parents by node id. A mismatch between them is fatal.
 */
#include "models/parameters_output_blocks.hpp"

#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "nodes/cts_node.hpp"

namespace tarnwick {

namespace {
bool isFactorVariable(const Node& node) { return node.isFactor() || node.isFactorLevel(); }
}  // namespace

const char* discreteNodeHeading(const Node& node) { return node.isSnp() ? "DISCRETE SNP NODE: " : "DISCRETE NODE: "; }

const char* ctsNodeHeading(const Node& node) {
    return node.isSnp() ? "CONTINUOUS SNP NODE: " : "CONTINUOUS NODE: ";
}

std::string discreteParentList(const Node& node) {
    std::string list;
    for (auto it = node.parents.begin(); it != node.parents.end(); ++it) {
        if (it->second->getTypeCode() != "d") continue;
        list += it->second->getDisplayName();
        // Parents A and B, both discrete, followed by a continuous X give "A:B": B gets no colon
        // because X is not discrete.
        auto next = std::next(it);
        if (next != node.parents.end() && next->second->getTypeCode() == "d") list += ":";
    }
    return list;
}

bool showsDiscreteParents(const Node& node) {
    // The emptiness test comes first because begin() of an empty map must not be dereferenced.
    return !node.configurationLabels.empty() && !node.configurationLabels.begin()->second.empty();
}

void appendRegressionBlock(std::string& out, const CtsNode& node) {
    const bool factor = isFactorVariable(node);
    out += ctsNodeHeading(node);
    out += node.getDisplayName();
    if (factor) out += cat("(", node.getFactorLevelName(), ")");
    out += "\n";
    // Comparing sizes catches missing labels, which the loop below could not notice since it
    // visits only the labels that exist.
    if (node.configurationLabels.size() != node.describedConfigurations())
        fatalError("Problem with discrete node and parents name (for a continuous node)!");
    const bool discreteParents = showsDiscreteParents(node);
    if (discreteParents) out += cat(" DISCRETE PARENTS: ", discreteParentList(node), "\n");
    for (const auto& [c, label] : node.configurationLabels) {
        const RegressionParameters* record = node.findParameters(c);
        if (!record) fatalError("Problem with discrete node and parents name (for a continuous node)!");
        if (discreteParents) out += cat(" ", label, ":\n");
        if (factor) out += cat("  FACTOR: ", node.getFactorLevelName(), "\n");
        out += cat("  Intercept: ", record->intercept, "\n");
        out += "  Coefficients: ";
        for (const auto& [id, value] : record->coefficients) {
            // Coefficients are keyed by parent id, so a fit made before a parent was removed can
            // hold an id that is no longer found here.
            auto parent = node.parents.find(id);
            if (parent == node.parents.end())
                fatalError("Problem with coefficient names of continuous node for prior local probability function!");
            out += parent->second->getDisplayName();
            if (isFactorVariable(*parent->second)) out += cat("(", parent->second->getFactorLevelName(), ")");
            out += cat(": ", value, " ");
        }
        out += "\n";
        out += cat("  Mean: ", record->mean, "\n");
        out += cat("  Variance: ", record->variance, "\n");
    }
    out += "\n";
}

}  // namespace tarnwick
