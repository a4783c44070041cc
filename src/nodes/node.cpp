/*
 * Numbers, walks and labels the configurations of a node and its parents. The walk keeps no
 * position of its own: it lives in the current levels of the node and its parent nodes, so
 * stepping it changes them. The index and label methods read those same levels, which lets
 * buildLabels pair each index with its text.
 */
#include "nodes/node.hpp"

#include "frame/output.hpp"

namespace tarnwick {

std::string Node::getDisplayName() const {
    if (!displayName.empty()) return displayName;
    if (isFactorLevel() || isFactor()) return getFactorName();
    return name;
}

// The lowest parent id is the fastest digit. With parents at level 2 of 3 and level 2 of 2, the
// index is 1 + 1 * 1 + 1 * 3 = 5.
unsigned Node::parentConfigurationIndex() const {
    if (parents.empty()) return 0;
    unsigned index = 1, radix = 1;
    for (const auto& [id, p] : parents) {
        index += (p->getLevel() - 1) * radix;
        radix *= p->getNumberOfLevels();
    }
    return index;
}

// At own level 2 of 3 with one parent at level 2 of 2, this gives 2 + 3 * 1 = 5.
unsigned Node::configurationIndex() const {
    unsigned radix = getNumberOfLevels();
    unsigned index = getLevel();
    for (const auto& [id, p] : parents) {
        index += radix * (p->getLevel() - 1);
        radix *= p->getNumberOfLevels();
    }
    return index;
}

void Node::resetConfiguration() {
    setLevel(1);
    for (auto& [id, p] : parents) p->setLevel(1);
}

// Steps like an odometer, in the digit order of parentConfigurationIndex: a parent at its last
// level returns to 1 and carries to the next. False means that all have wrapped to level 1.
bool Node::nextParentConfiguration() {
    for (auto& [id, p] : parents) {
        if (p->getLevel() < p->getNumberOfLevels()) {
            p->setLevel(p->getLevel() + 1);
            return true;
        }
        p->setLevel(1);
    }
    return false;
}

bool Node::nextConfiguration() {
    if (isDiscrete && getLevel() < getNumberOfLevels()) {
        setLevel(getLevel() + 1);
        return true;
    }
    setLevel(1);
    return nextParentConfiguration();
}

std::vector<unsigned> Node::getCtsParentIds() const {
    std::vector<unsigned> ids;
    for (const auto& [id, p] : parents)
        if (p->getTypeCode() == "c") ids.push_back(id);
    return ids;
}

// The level names of the discrete parents in parent order; ":" follows a
// name only when the next parent is discrete too.
std::string Node::parentConfigurationLabel() const {
    std::string label;
    for (auto it = parents.begin(); it != parents.end(); ++it) {
        if (it->second->getTypeCode() != "d") continue;
        label += it->second->getLevelName(0);
        auto next = std::next(it);
        if (next != parents.end() && next->second->getTypeCode() == "d") label += ":";
    }
    return label;
}

void Node::buildLabels() {
    if (freeMemory()) {
        parentConfigurationLabels.release();
        configurationLabels.release();
    } else {
        parentConfigurationLabels.clear();
        configurationLabels.clear();
    }
    resetConfiguration();
    // The body runs before the first step, so a node without parents still gets one label, at
    // index 0.
    do {
        parentConfigurationLabels[parentConfigurationIndex()] = parentConfigurationLabel();
    } while (nextParentConfiguration());

    bool anyDiscreteParent = false;
    for (const auto& [id, p] : parents) anyDiscreteParent = anyDiscreteParent || p->getTypeCode() == "d";
    resetConfiguration();
    do {
        std::string label;
        if (getTypeCode() == "d") {
            label = getLevelName(0);
            if (anyDiscreteParent) label += ":";
        }
        configurationLabels[configurationIndex()] = label + parentConfigurationLabel();
    } while (nextConfiguration());
}

}  // namespace tarnwick
