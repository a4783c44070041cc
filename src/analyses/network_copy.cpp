/*
 * Rebuilds a network as a second Network object in two rounds: first a variable and a node for
 * each source node, then the parents, models and constraints that refer to those nodes.
 * makeNetworkCopy finds a node's counterpart by name in the store, because a copied variable may
 * have another data number than the source's. mirrorNetwork files its variables under the numbers
 * they already have, so it can look nodes up by id. Both start from makeEmptyNetworkLike and share
 * the helpers that carry factor names and groups over.
 */
#include "analyses/network_copy.hpp"

#include <map>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/text.hpp"
#include "models/network_factory.hpp"
#include "models/search_scoring.hpp"
#include "network/network.hpp"
#include "nodes/no_data_node.hpp"

namespace tarnwick {

namespace {

// An empty variable of a node's kind: continuous for type "c", discrete for
// "d", and for a node without data the kind its description gave.
std::unique_ptr<Data> emptyVariableFor(const Node& node, const std::string& variableName) {
    const std::string type = node.getTypeCode();
    const bool discrete = type == "d" || (type != "c" && node.isNoDataDiscrete());
    std::unique_ptr<Data> v;
    if (discrete) v = std::make_unique<DiscreteData>(variableName, node.getDataInputNumber());
    else v = std::make_unique<CtsData>(variableName, node.getDataInputNumber());
    return v;
}

// A factor's indicator variables keep their factor's names in a copy.
void copyFactorNames(const Data* from, Data& to) {
    // A null `from` or a pair of unlike kinds leaves `to` as it was created. The test also makes
    // the two casts below valid, since dataType tells which class the object has.
    if (!from || from->dataType != DataType::Continuous || to.dataType != DataType::Continuous) return;
    const auto& f = static_cast<const CtsData&>(*from);
    auto& t = static_cast<CtsData&>(to);
    t.isFactor = f.isFactor;
    t.isFactorLevel = f.isFactorLevel;
    t.factorName = f.factorName;
    t.factorLevelName = f.factorLevelName;
    t.factorLevelNames = f.factorLevelNames;
}

// The factor groups among the variables of `from`'s nodes, again in `to`'s
// store under the names `rename` gives.
template <class Rename>
void copyFactorGroups(const Network& from, AllNodeData& to, Rename rename) {
    // Both callers run this once the variables are in `to`, as the groups are given by name. Names
    // are used because a level's data number in `from` need not be its number in `to`.
    for (const auto& [id, node] : from.nodes) {
        const std::vector<unsigned>& group = from.allNodeData->factorGroup(id);
        if (group.empty()) continue;
        std::vector<std::string> levels;
        for (unsigned level : group) levels.push_back(rename(from.allNodeData->getDataName(level)));
        to.addFactorGroup(rename(node->name), levels);
    }
}

}  // namespace

std::unique_ptr<Network> makeEmptyNetworkLike(const Network& network, AllNodeData& store) {
    return makeNetwork(network.kind(), &store, network.scoreType, network.scoreFix);
}

std::unique_ptr<Network> makeNetworkCopy(AllNodeData& store, Network& source, const std::string& name, bool newData) {
    store.checkDataSizes();
    const bool withoutData = !source.noDataNodes.empty();
    if (!withoutData) source.buildExcludedIndividuals();
    // Fitting and scoring must come before the node loop. Without new data the loop clears the
    // very variables the source is fitted on, so the models copied later have to exist by then.
    searchScoringOf(source).prepareForSearch();
    source.calculateScore();

    std::unique_ptr<Network> copy = makeEmptyNetworkLike(source, store);
    // With name "run1" the variable "age" becomes "run1-age". Without new data the prefix is empty
    // and copyName returns the name unchanged, so the lookups below serve both modes.
    const std::string prefix = newData ? name + "-" : std::string();
    auto copyName = [&](const std::string& variableName) { return prefix + variableName; };

    for (const auto& [id, node] : source.nodes) {
        Data* v = nullptr;
        if (newData) {
            std::unique_ptr<Data> created = emptyVariableFor(*node, copyName(node->name));
            copyFactorNames(node->getData(), *created);
            // The raw pointer is taken before ownership passes to the store, since `created`
            // cannot be relied on after the move.
            v = created.get();
            store.addData(std::move(created));
        } else if (node->getTypeCode() == "c" || node->getTypeCode() == "d") {
            v = node->getData();
        } else {
            std::unique_ptr<Data> created = emptyVariableFor(*node, node->name);
            v = created.get();
            std::unique_ptr<Data> replaced = store.replaceData(std::move(created));
            // The source's node still points at the variable it was given.
            auto* noDataNode = dynamic_cast<NoDataNode*>(node.get());
            // The node takes ownership only when the replaced entry is the one it points at;
            // release() then leaves a single owner. Otherwise `replaced` deletes the old entry at
            // the end of this block.
            if (noDataNode && replaced.get() == noDataNode->data)
                noDataNode->ownedData.reset(static_cast<NoData*>(replaced.release()));
        }
        v->clearValues();
        v->isSnp = node->isSnp();
        copy->addNode(v->name);
        // A node's id is its variable's data number, so looking the name up in the store leads to
        // the node just added.
        Node& target = *copy->getNode(store.getDataNumber(v->name));
        target.displayName = node->name;
        if (withoutData) target.setSimulationLevels(node->getSimulationLevels());
        else target.copyLevelsFrom(*node);
    }
    if (newData) copyFactorGroups(source, store, copyName);

    // A second loop, because a parent may come after its child in id order and must already have
    // its node in the copy.
    for (const auto& [id, node] : source.nodes) {
        Node& target = *copy->getNode(store.getDataNumber(copyName(node->name)));
        node->copyParentsByName(name, target, *copy, newData);
        if (!withoutData) node->copyFittedModelTo(name, target, source, *copy, newData);
    }
    if (withoutData)
        for (auto& [id, node] : copy->nodes) node->setDefaultParameters();

    copy->buildExcludedIndividuals();

    if (newData) copy->copyConstraintsWithPrefix(source, prefix);
    else copy->copyConstraintsFrom(source);
    // Edge probabilities are keyed by pairs of node ids, so each id is taken to its name, through
    // copyName, and back to a number in the store.
    std::map<NodePair, double> probabilities;
    for (const auto& [pair, p] : source.constraints.edgeProbabilities) {
        const unsigned from = store.getDataNumber(copyName(source.getNode(pair.first)->name));
        const unsigned to = store.getDataNumber(copyName(source.getNode(pair.second)->name));
        probabilities[{from, to}] = p;
    }
    copy->setEdgeProbabilities(probabilities, source.constraints.edgeTypeProbabilities);
    return copy;
}

std::unique_ptr<Network> mirrorNetwork(const Network& copy, AllNodeData& store) {
    for (const auto& [id, node] : copy.nodes) {
        const Data* d = node->getData();
        // Checked first because the kind, levels and name of the mirror variable are read from
        // this data.
        if (!d || d->dataType == DataType::NoData)
            fatalError(cat("Node ", node->getDisplayName(), " has no data to work on!"));
        std::unique_ptr<Data> v;
        if (d->dataType == DataType::Discrete) {
            auto discrete = std::make_unique<DiscreteData>(d->name, d->dataInputNumber);
            // The level codes are taken over whole, so that a code means the same level in both
            // stores even while the mirror has no values.
            discrete->replaceLevelCodes(static_cast<const DiscreteData*>(d)->getLevelCodes());
            v = std::move(discrete);
        } else {
            v = std::make_unique<CtsData>(d->name, d->dataInputNumber);
            copyFactorNames(d, *v);
        }
        v->isSnp = d->isSnp;
        // Keeping the copy's number is what lets the loops below use the copy's ids in the mirror.
        store.addDataAt(id, std::move(v));
    }
    copyFactorGroups(copy, store, [](const std::string& n) { return n; });

    std::unique_ptr<Network> mirror = makeEmptyNetworkLike(copy, store);
    for (const auto& [id, node] : copy.nodes) {
        mirror->addNode(node->name);
        mirror->getNode(id)->displayName = node->displayName;
    }
    // Parents are linked only after the loop above has added every node, as a parent's id may be
    // larger than its child's.
    for (const auto& [id, node] : copy.nodes) node->copyParentsTo(*mirror->getNode(id), *mirror);
    mirror->copyConstraintsFrom(copy);
    mirror->imaginarySampleSize = copy.imaginarySampleSize;
    mirror->suppressZeroVarianceWarning = copy.suppressZeroVarianceWarning;
    return mirror;
}

}  // namespace tarnwick
