/*
 * Walks a discrete variable's column, fills in its missing values and maps level names to codes.
 * Values and flags live in the data object; the cursors and current level live in the node.
 * Imputed values are marked as they are written, so acceptImputedValues can later clear their
 * missing flags.
 */
#include "nodes/discrete_node.hpp"

#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"

namespace tarnwick {

void DiscreteNode::startIteration() {
    position = 0;
    // An empty column has nothing at position 0, so level then keeps its earlier value.
    if (!iterationEnded()) loadLevel();
}

void DiscreteNode::setImputeLevel(unsigned l, bool clearMissing) {
    data->values.set(imputePosition, l);
    if (clearMissing) data->missing.set(imputePosition, false);
    // The marks are sized on first use, all false.
    if (data->imputed.size() <= imputePosition) data->imputed.assign(data->missing.size(), false);
    data->imputed.set(imputePosition, true);
}

void DiscreteNode::imputeMissingRandomly() {
    for (size_t i = 0; i < data->values.size(); ++i) {
        if (!data->missing[i]) continue;
        data->values.set(i, data->randomLevel());
        data->missing.set(i, false);
    }
}

void DiscreteNode::acceptImputedValues() {
    for (size_t i = 0; i < data->imputed.size(); ++i)
        if (data->imputed[i]) data->missing.set(i, false);
}

void DiscreteNode::setLevelByName(const std::string& levelName) {
    unsigned code = data->findLevelCode(levelName);
    // Codes start at 1, which leaves 0 to mean an unknown name.
    if (code == 0) {
        printError(cat("Level ", levelName, " not found for node ", name, " when parsing parameter file."));
        fatalError("");
    }
    level = code;
}

unsigned DiscreteNode::getLevelCode(const std::string& levelName) {
    unsigned code = data->findLevelCode(levelName);
    if (code != 0) return code;
    // With two levels known, a new name gets code 3.
    code = data->numberOfLevels() + 1;
    data->setLevelCode(levelName, code);
    return code;
}

void DiscreteNode::excludeOtherLevels(BitVector& flags) const {
    if (flags.size() != data->values.size()) fatalError("Amount of data in a cts node is different to that in a discrete node parent!");
    // Bits are only ever set, so calls for several parents accumulate.
    for (size_t i = 0; i < flags.size(); ++i)
        if (data->values[i] != level) flags.set(i, true);
}

void DiscreteNode::addMissingFlags(BitVector& flags) const {
    if (flags.size() != data->missing.size())
        fatalError("Amount of data in a discrete node is different to that previously recorded!");
    flags.orWith(data->missing);
}

unsigned DiscreteNode::getNumberOfParameters() const {
    unsigned product = 1;
    for (const auto& [id, p] : parents) product *= p->getNumberOfLevels();
    // Three levels under parents of 2 and 3 levels give (3 - 1) * 6 = 12; without parents, 2.
    return (getNumberOfLevels() - 1) * product;
}

}  // namespace tarnwick
