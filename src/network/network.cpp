// Nodes and edges of a network.

#include "network/network.hpp"

#include <algorithm>
#include <utility>

#include "network/edge_rules.hpp"

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/parallel_items.hpp"
#include "frame/text.hpp"
#include "frame/thread_count.hpp"
#include "nodes/no_data_node.hpp"

namespace tarnwick {

Network::Network(AllNodeData* allNodeData, ScoreType scoreType, ScoreFix scoreFix)
    : scoreType(scoreType), scoreFix(scoreFix), allNodeData(allNodeData) {}

Network::~Network() = default;

// While the index is on it alone answers, without a look at the map, so whatever adds or removes
// an entry of `nodes` must also call indexNode.
Node* Network::findNode(unsigned nodeId) const {
    if (indexed_) return nodeId < nodeById_.size() ? nodeById_[nodeId] : nullptr;
    auto it = nodes.find(nodeId);
    return it == nodes.end() ? nullptr : it->second.get();
}

// Keeps the flat id index in step with `nodes`. It is called after a node has been entered, and
// with a null pointer before one is erased.
void Network::indexNode(unsigned nodeId, Node* node) {
    if (!indexed_) {
        // Nodes entered out of id order (a network file lists them by name)
        // may make the ids dense later: the index is tried again whenever
        // the node count reaches a power of two.
        const size_t n = nodes.size();
        // n & (n - 1) is zero just for powers of two: 1024 and 2048 nodes cause a try, 1500 do
        // not. Rebuilding at doublings keeps its total cost in proportion to the number of nodes.
        if (node == nullptr || n < 1024 || (n & (n - 1)) != 0) return;
        const unsigned top = std::max(nodeId, nodes.rbegin()->first);
        // Ids must be dense enough for the table to pay: with 1024 nodes the highest id has to be
        // below 5120.
        if (top >= 4 * n + 1024) return;
        nodeById_.assign(static_cast<size_t>(top) + 1, nullptr);
        for (const auto& [id, held] : nodes) nodeById_[id] = held.get();
        indexed_ = true;
    }
    if (nodeId >= nodeById_.size()) {
        if (node == nullptr) return;
        // One id far beyond the others would blow up the table, so the index is given up, its
        // memory released by the swap, and lookups go back to the map until a later try succeeds.
        if (nodeId >= 4 * nodes.size() + 1024) {
            indexed_ = false;
            std::vector<Node*>().swap(nodeById_);
            return;
        }
        nodeById_.resize(static_cast<size_t>(nodeId) + 1, nullptr);
    }
    nodeById_[nodeId] = node;
}

// Does not return null: a missing node ends the run. Callers for whom absence is an ordinary
// answer use findNode. The name is looked up only to make the message clearer.
Node* Network::getNode(unsigned nodeId) const {
    if (Node* n = findNode(nodeId)) return n;
    std::string name = allNodeData->findDataName(nodeId);
    if (!name.empty())
        fatalError(cat("Attempt to get network node, \"", name,
                       "\", but no such node exists in the network!\nCheck that any blacklists (and such) only include "
                       "nodes in the current network.\n"));
    fatalError("Attempt to get network node but no such node exists!\n");
}

bool Network::hasNode(const std::string& name) const {
    unsigned number = allNodeData->findDataNumber(name);
    // Number 0 means that the data store does not know the name.
    if (number != 0) return nodes.count(number) != 0;
    return noDataNodes.count(name) != 0;
}

// The spec is "name", optionally followed by "|type|levels". A name the store knows gets a node of
// its variable's kind, along with the nodes of its factor group, and the other fields are then
// ignored. An unknown name becomes a node without data.
void Network::addNode(const std::string& spec, const std::string& place) {
    std::vector<std::string> fields = splitFields(spec, '|');
    if (fields.empty()) fatalError(cat("Problem adding node ", spec, "!"));
    const std::string& first = fields[0];
    unsigned number = allNodeData->findDataNumber(first);
    if (number != 0) {
        addNodeForData(number);
        for (unsigned level : allNodeData->factorGroup(number)) addNodeForData(level);
        return;
    }
    auto data = std::make_unique<NoData>(first);
    // The plain pointer is taken before the ownership moves on, as `data` is empty afterwards.
    NoData* raw = data.get();
    addNoDataNode(spec, raw, std::move(data), place);
}

namespace {

// Sets map[id]; an id past the last one (as when a network is made from the
// data, in number order) goes at the end without a search.
template <class Map, class Value>
void putById(Map& map, unsigned id, Value&& value) {
    if (map.empty() || map.rbegin()->first < id) map.emplace_hint(map.end(), id, std::forward<Value>(value));
    else map[id] = std::forward<Value>(value);
}

}  // namespace

// `nodes` owns the object; the index and the lists by kind hold plain pointers to it. Hence
// removeNode has to clear those before it erases the owner.
void Network::insertDataNode(std::unique_ptr<Node> node, unsigned nodeId, bool discrete) {
    node->nodeId = nodeId;
    Node* raw = node.get();
    putById(nodes, nodeId, std::move(node));
    indexNode(nodeId, raw);
    putById(discrete ? discreteNodes : continuousNodes, nodeId, raw);
}

void Network::addNodeForDataWith(unsigned nodeId, std::unique_ptr<Node> (*discrete)(const std::string&, DiscreteData*),
                                 std::unique_ptr<Node> (*continuous)(const std::string&, CtsData*)) {
    // Adding a node twice leaves the first one in place. An id beyond the last needs no search,
    // which helps when ids come in ascending order.
    if (!nodes.empty() && nodeId <= nodes.rbegin()->first && nodes.count(nodeId)) return;
    Data* data = allNodeData->getData(nodeId);
    switch (data->dataType) {
    case DataType::Discrete:
        insertDataNode(discrete(data->name, static_cast<DiscreteData*>(data)), nodeId, true);
        break;
    case DataType::Continuous:
        insertDataNode(continuous(data->name, static_cast<CtsData*>(data)), nodeId, false);
        break;
    default:
        // The null pointer says that the store already holds this data, so there is no ownership
        // to hand over.
        addNoDataNode(data->name, static_cast<NoData*>(data), nullptr);
        break;
    }
}

void Network::addNodesForData(const std::vector<unsigned>& numbers) {
    for (unsigned number : numbers) addNodeForData(number);
}

void Network::addNodesForDataWith(const std::vector<unsigned>& numbers,
                                  std::unique_ptr<Node> (*discrete)(const std::string&, DiscreteData*),
                                  std::unique_ptr<Node> (*continuous)(const std::string&, CtsData*)) {
    // Making a node object reads its variable and touches nothing else, so the
    // objects are made on the threads (at 100,000 SNPs the allocations are
    // most of the time); they are entered in order afterwards, as one by one.
    // Variables without data, and any the store lacks, are left to the one
    // by one path, which also raises its error at the same variable.
    std::vector<std::unique_ptr<Node>> made(numbers.size());
    // char and not bool, because vector<bool> packs its elements into shared words, and threads
    // writing neighbouring flags would then collide.
    std::vector<char> madeDiscrete(numbers.size(), 0);
    constexpr size_t kVariablesPerItem = 4096;
    const auto& all = allNodeData->all();
    // The division rounds up so that a remainder gets an item of its own: 10000 variables make 3
    // items, the last covering 8192 to 9999.
    forEachItem((numbers.size() + kVariablesPerItem - 1) / kVariablesPerItem, threadCount(), [&](unsigned, size_t item) {
        const size_t end = std::min(numbers.size(), (item + 1) * kVariablesPerItem);
        for (size_t k = item * kVariablesPerItem; k < end; ++k) {
            const auto it = all.find(numbers[k]);
            if (it == all.end()) continue;
            Data* data = it->second.get();
            if (data->dataType == DataType::Discrete) {
                made[k] = discrete(data->name, static_cast<DiscreteData*>(data));
                madeDiscrete[k] = 1;
            } else if (data->dataType == DataType::Continuous) {
                made[k] = continuous(data->name, static_cast<CtsData*>(data));
            }
        }
    });
    for (size_t k = 0; k < numbers.size(); ++k) {
        const unsigned id = numbers[k];
        // Checked here and not while the objects are made, since the same number may occur twice
        // in the list; the object made for the second one is then dropped.
        const bool present = !nodes.empty() && id <= nodes.rbegin()->first && nodes.count(id);
        if (!made[k]) addNodeForDataWith(id, discrete, continuous);
        else if (!present) insertDataNode(std::move(made[k]), id, madeDiscrete[k] != 0);
    }
}

// `data` is what the node refers to, while `newData` carries the ownership of the same object when
// it is not yet in the store, and is null otherwise.
void Network::addNoDataNode(const std::string& spec, NoData* data, std::unique_ptr<NoData> newData,
                            const std::string& place) {
    std::vector<std::string> fields = splitFields(spec, '|');
    const std::string nodeName = fields.size() < 2 ? spec : fields[0];
    bool discrete = false, snp = false;
    unsigned levels = 3;
    if (fields.size() >= 2) {
        const std::string& type = fields[1];
        discrete = type == "dis" || type == "discrete" || type == "dis.snp" || type == "discrete.snp";
        snp = type == "cts.snp" || type == "continuous.snp" || type == "dis.snp" || type == "discrete.snp";
    }
    if (fields.size() >= 3) {
        long long l = 0;
        const std::string& f = fields[2];
        // Reads the leading digits and stops at the first other character: "4x" gives 4. A field
        // without leading digits, or with 0, falls back to 3 levels.
        for (size_t i = 0; i < f.size() && f[i] >= '0' && f[i] <= '9' && l < 1000000000; ++i) l = l * 10 + (f[i] - '0');
        levels = l == 0 ? 3u : static_cast<unsigned>(l);
    }
    auto node = std::make_unique<NoDataNode>(nodeName, data);
    node->noDataIsDiscrete = discrete ? 1 : 0;
    node->simulationLevels = levels;
    data->isSnp = snp;
    Node* raw = node.get();
    noDataNodes[nodeName] = raw;
    if (!place.empty()) noDataNodePlaces[nodeName] = place;
    // Someone has to own the new data for as long as the node points to it: the store if the name
    // is free there, or else the node itself.
    if (newData) {
        if (allNodeData->findDataNumber(nodeName) == 0) allNodeData->addData(std::move(newData));
        else node->ownedData = std::move(newData);
    }
    // Asked for only now, because a new name has no number until its data has been added to the
    // store.
    unsigned id = allNodeData->getDataNumber(nodeName);
    node->nodeId = id;
    nodes[id] = std::move(node);
    indexNode(id, raw);
}

// An absent id is passed over, so removing a factor group works even when some of its levels are
// not in the network.
void Network::removeNode(unsigned nodeId) {
    auto it = nodes.find(nodeId);
    if (it == nodes.end()) return;
    Node* node = it->second.get();
    discreteNodes.erase(nodeId);
    continuousNodes.erase(nodeId);
    // This map is keyed by name, so the entry is found by its pointer. That has to happen while
    // the node still exists.
    for (auto n = noDataNodes.begin(); n != noDataNodes.end();) {
        if (n->second == node) {
            noDataNodePlaces.erase(n->first);
            n = noDataNodes.erase(n);
        } else {
            ++n;
        }
    }
    // Children hold plain pointers to their parents, which would dangle once the node is erased
    // below.
    for (auto& [id, other] : nodes) other->parents.erase(nodeId);
    indexNode(nodeId, nullptr);
    nodes.erase(it);
    for (unsigned level : allNodeData->factorGroup(nodeId)) removeNode(level);
}

// A factor stands for its whole group: its level nodes become parents together with it. They must
// already be in the network, as getNode ends the run for a missing one.
void Network::addParentWithFactor(Node& child, Node& parent) {
    child.addParent(&parent);
    if (parent.isFactor())
        for (unsigned level : allNodeData->factorGroup(parent.nodeId)) child.addParent(getNode(level));
}

// Both nodes must exist. The edge constraints are not consulted here; canHaveEdge answers for
// those.
void Network::addEdge(unsigned fromId, unsigned toId) {
    Node* from = getNode(fromId);
    Node* to = getNode(toId);
    addParentWithFactor(*to, *from);
}

void Network::addEdgeByName(const std::string& fromName, const std::string& toName) {
    unsigned from = allNodeData->getDataNumber(fromName);
    unsigned to = allNodeData->getDataNumber(toName);
    addEdge(from, to);
}

// Uses findNode, so an id that is not in the network gives false and does not end the run.
bool Network::hasEdge(unsigned fromId, unsigned toId) const {
    Node* to = findNode(toId);
    return to && findNode(fromId) && to->parents.count(fromId) != 0;
}

bool Network::hasEdgeByName(const std::string& fromName, const std::string& toName) const {
    unsigned from = allNodeData->getDataNumber(fromName);
    unsigned to = allNodeData->getDataNumber(toName);
    return hasEdge(from, to);
}

// The counterpart of addParentWithFactor: the levels leave with their factor, and erasing an id
// that is no parent does nothing.
void Network::removeParent(unsigned parentId, Node& child) {
    child.parents.erase(parentId);
    for (unsigned level : allNodeData->factorGroup(parentId)) child.parents.erase(level);
}

void Network::removeEdge(unsigned fromId, unsigned toId) {
    Node* to = findNode(toId);
    if (!to || !findNode(fromId)) return;
    removeParent(fromId, *to);
}

// Goes through the two factor helpers, so the levels of `from` leave `to`, and those of `to`, if
// it is a factor, become parents of `from`. The edge is expected to exist: it is not looked for,
// and `from` gains the parent regardless.
void Network::reverseEdge(unsigned fromId, unsigned toId) {
    Node* from = findNode(fromId);
    Node* to = findNode(toId);
    if (!from || !to) return;
    removeParent(fromId, *to);
    addParentWithFactor(*from, *to);
}

void Network::removeAllEdges() {
    for (auto& [id, node] : nodes) {
        if (freeMemory()) std::map<unsigned, Node*>().swap(node->parents);
        else node->parents.clear();
    }
}

// A missing node ends the run here, and an edge from a node to itself is refused before any rule
// is tried. The allowed type pair is ordered, from first. The blacklist and whitelist go in as
// callables, so each is searched only when edgeRule asks for it.
bool Network::canHaveEdge(unsigned fromId, unsigned toId) const {
    Node* from = getNode(fromId);
    Node* to = getNode(toId);
    if (fromId == toId) return false;
    return edgeRule(
        constraints.allowedEdgeTypes.count({from->getDataInputNumber(), to->getDataInputNumber()}) != 0,
        edgeEndFlags(*this, fromId, *from), edgeEndFlags(*this, toId, *to),
        [&] { return constraints.blacklistEdges.count({fromId, toId}) != 0; },
        [&] { return constraints.whitelistEdges.count({fromId, toId}) != 0; });
}

bool Network::isValid() const {
    // Level parents are exempt, since they come in with their factor and are not edges chosen on
    // their own.
    for (const auto& [id, node] : nodes)
        for (const auto& [pid, parent] : node->parents)
            if (!canHaveEdge(pid, id) && !parent->isFactorLevel()) return false;
    return true;
}

NodeCounts Network::countNodesAndEdges() const {
    NodeCounts c;
    c.discrete = static_cast<unsigned>(discreteNodes.size());
    unsigned levels = 0;
    for (const auto& [id, node] : continuousNodes) {
        if (node->isFactor()) ++c.factors;
        else if (node->isFactorLevel()) ++levels;
    }
    // Factors and their levels sit among the continuous nodes and are taken out again: 10 entries
    // with 1 factor and 2 levels leave 7.
    c.continuous = static_cast<unsigned>(continuousNodes.size()) - c.factors - levels;
    c.noData = static_cast<unsigned>(noDataNodes.size());
    // Counts parent entries, so a factor parent with 2 level nodes adds 3 edges to a child.
    for (const auto& [id, node] : nodes) c.edges += static_cast<unsigned>(node->parents.size());
    return c;
}

void Network::fitNodeParameters() {
    for (auto& [id, node] : nodes) node->fitParameters();
}

// Parents are matched by id, so both networks must number their variables alike, and each parent
// must already be a node of the target network.
void Node::copyParentsTo(Node& target, Network& targetNetwork) const {
    for (const auto& [pid, parent] : parents) targetNetwork.addParentWithFactor(target, *targetNetwork.getNode(pid));
}

// Matches by name and not by id, for a target whose variables have other numbers: with the prefix
// "a", parent "x" is looked up as "a-x". The parents must already be nodes of the target network.
void Node::copyParentsByName(const std::string& prefix, Node& target, Network& targetNetwork, bool usePrefix) const {
    for (const auto& [pid, parent] : parents) {
        const std::string parentName = usePrefix ? prefix + "-" + parent->name : parent->name;
        Node& p = *targetNetwork.getNode(targetNetwork.allNodeData->getDataNumber(parentName));
        targetNetwork.addParentWithFactor(target, p);
    }
}

}  // namespace tarnwick
