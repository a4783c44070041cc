// Networks equivalent to a network, and the edge recall that treats the
// edges an equivalence class leaves undirected as found either way.
//
// The equivalent networks are found by trying every orientation of the
// undirected PDAG edges that may be reversed, in the order of a binary
// counter, and keeping those without a loop whose PDAG is the network's own.
// Each try only touches the edges whose flag changed; the loop test runs on
// flat arrays built once, and the PDAG comparison looks only at the
// v-structures of the nodes whose parents can change (see OrientationChecker).

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>

#include "data/all_node_data.hpp"
#include "frame/output_file.hpp"
#include "network/network.hpp"
#include "network/pdag_text.hpp"

namespace tarnwick {

namespace {

// An undirected PDAG edge that may be reversed, in the direction the network has it.
struct FlipEdge {
    unsigned from;
    unsigned to;
};

// Tests one orientation of the flippable edges (flag on = reversed) without
// building the network's PDAG string.
//
// Reversing PDAG edges keeps the skeleton, and with it the isolated nodes and
// the pairs that could form a v-structure. The PDAG string is then a function
// of the set of v-structure texts alone, and when no display name holds a
// character that the string uses as punctuation ("(", ")", "<", "|", or the
// space that joins a pair of names) the string also determines that set; so
// two orientations have equal PDAG strings exactly when their v-structure
// texts are equal. Other names fall back to comparing whole PDAG strings.
// Only the endpoints of flippable edges change
// their parents, so only their v-structures are recomputed, from a table of
// the texts of every pair of their possible parents.
class OrientationChecker {
public:
    OrientationChecker(const Network& network, const std::vector<FlipEdge>& edges);

    bool hasLoop(const std::vector<char>& flags);
    bool sameVStructures(const std::vector<char>& flags);

    // False when some display name could make two different PDAGs print alike.
    bool namesAreSafe() const { return namesAreSafe_; }

private:
    static constexpr uint32_t kFixed = UINT32_MAX;

    struct Candidate {
        uint32_t edge;        // flippable edge, or kFixed for a parent that never changes
        char parentWhenFlag;  // the flag value under which the candidate is a parent
    };
    struct ChangingNode {
        std::vector<Candidate> candidates;
        std::vector<int32_t> pairTexts;   // triangular table by candidate pair: text id, -1 when joined
    };

    uint32_t index(unsigned id) const { return indexById_[id]; }
    int32_t intern(const std::string& text);
    static size_t pairIndex(size_t i, size_t j) { return j * (j - 1) / 2 + i; }   // i < j

    bool namesAreSafe_ = true;
    size_t n_ = 0;
    std::vector<uint32_t> indexById_;
    std::vector<uint32_t> flipFrom_, flipTo_;            // node indices of the recorded direction
    std::vector<std::vector<uint32_t>> incidentFlips_;   // flippable edges at each node

    // The nodes a loop can pass through, numbered apart: fixed edges among
    // them as children lists, and the flippable edges.
    size_t loopSize_ = 0;
    std::vector<uint32_t> childStart_, children_;
    std::vector<uint32_t> baseInDegree_;
    std::vector<uint32_t> loopFrom_, loopTo_;
    std::vector<std::vector<uint32_t>> loopIncident_;
    std::vector<ChangingNode> changing_;

    std::unordered_map<std::string, int32_t> textIds_;
    std::vector<char> inOriginal_;   // text is a v-structure of the network
    std::vector<char> needed_;       // ... and only the changing nodes can give it
    size_t neededCount_ = 0;
    std::vector<uint32_t> seen_;
    uint32_t stamp_ = 0;

    std::vector<uint32_t> inDegree_, stack_, active_;
};

bool hasPdagPunctuation(const std::string& name) { return name.find_first_of("()<| ") != std::string::npos; }

OrientationChecker::OrientationChecker(const Network& network, const std::vector<FlipEdge>& edges) {
    std::vector<const Node*> order;
    order.reserve(network.nodes.size());
    const unsigned maxId = network.nodes.empty() ? 0 : network.nodes.rbegin()->first;
    indexById_.assign(static_cast<size_t>(maxId) + 1, kFixed);
    for (const auto& [id, node] : network.nodes) {
        indexById_[id] = static_cast<uint32_t>(order.size());
        order.push_back(node.get());
        if (hasPdagPunctuation(node->getDisplayName())) namesAreSafe_ = false;
    }
    n_ = order.size();

    // Flippable edges and the (child, parent) entries they stand for.
    std::set<std::pair<uint32_t, uint32_t>> flipEntries;
    incidentFlips_.resize(n_);
    std::vector<char> changes(n_, 0);
    for (const FlipEdge& e : edges) {
        const uint32_t a = index(e.from), b = index(e.to);
        const uint32_t k = static_cast<uint32_t>(flipFrom_.size());
        flipFrom_.push_back(a);
        flipTo_.push_back(b);
        flipEntries.insert({b, a});
        incidentFlips_[a].push_back(k);
        incidentFlips_[b].push_back(k);
        changes[a] = changes[b] = 1;
    }

    // Fixed edges keep the network's direction, and the network has no loop,
    // so every loop of an orientation uses a flippable edge and otherwise runs
    // along fixed paths from one changing node to another. Only the nodes on
    // such paths can be on a loop; the loop test looks at them alone.
    std::vector<std::vector<uint32_t>> fixedChildren(n_), fixedParents(n_);
    for (uint32_t i = 0; i < n_; ++i)
        for (const auto& [pid, parent] : order[i]->parents)
            if (!flipEntries.count({i, index(pid)})) {
                fixedChildren[index(pid)].push_back(i);
                fixedParents[i].push_back(index(pid));
            }
    auto reachedFromChanging = [&](const std::vector<std::vector<uint32_t>>& next) {
        std::vector<char> reached(changes);
        std::vector<uint32_t> todo;
        for (uint32_t i = 0; i < n_; ++i)
            if (changes[i]) todo.push_back(i);
        while (!todo.empty()) {
            const uint32_t x = todo.back();
            todo.pop_back();
            for (uint32_t y : next[x])
                if (!reached[y]) {
                    reached[y] = 1;
                    todo.push_back(y);
                }
        }
        return reached;
    };
    const std::vector<char> below = reachedFromChanging(fixedChildren);
    const std::vector<char> above = reachedFromChanging(fixedParents);
    std::vector<uint32_t> loopIndex(n_, kFixed);
    for (uint32_t i = 0; i < n_; ++i)
        if (below[i] && above[i]) loopIndex[i] = static_cast<uint32_t>(loopSize_++);

    baseInDegree_.assign(loopSize_, 0);
    childStart_.assign(loopSize_ + 1, 0);
    for (uint32_t i = 0; i < n_; ++i) {
        if (loopIndex[i] == kFixed) continue;
        for (uint32_t c : fixedChildren[i])
            if (loopIndex[c] != kFixed) {
                ++childStart_[loopIndex[i] + 1];
                ++baseInDegree_[loopIndex[c]];
            }
    }
    for (size_t i = 0; i < loopSize_; ++i) childStart_[i + 1] += childStart_[i];
    children_.resize(childStart_[loopSize_]);
    std::vector<uint32_t> fill(childStart_.begin(), childStart_.end() - 1);
    for (uint32_t i = 0; i < n_; ++i) {
        if (loopIndex[i] == kFixed) continue;
        for (uint32_t c : fixedChildren[i])
            if (loopIndex[c] != kFixed) children_[fill[loopIndex[i]]++] = loopIndex[c];
    }
    loopIncident_.resize(loopSize_);
    for (uint32_t k = 0; k < flipFrom_.size(); ++k) {
        loopFrom_.push_back(loopIndex[flipFrom_[k]]);
        loopTo_.push_back(loopIndex[flipTo_[k]]);
        loopIncident_[loopFrom_[k]].push_back(k);
        loopIncident_[loopTo_[k]].push_back(k);
    }

    auto joined = [](const Node* p, const Node* q) {
        return p->parents.count(q->nodeId) != 0 || q->parents.count(p->nodeId) != 0;
    };

    // V-structures of the nodes whose parents never change.
    std::set<std::string> fixedTexts;
    for (uint32_t u = 0; u < n_; ++u) {
        if (changes[u] || order[u]->parents.size() < 2) continue;
        const std::string child = order[u]->getDisplayName();
        const auto& parents = order[u]->parents;
        for (auto p = parents.begin(); p != parents.end(); ++p)
            for (auto q = std::next(p); q != parents.end(); ++q)
                if (!joined(p->second, q->second))
                    fixedTexts.insert(pdag::vStructureText(child, p->second->getDisplayName(), q->second->getDisplayName()));
    }

    // The nodes whose parents change: every possible parent, and the text of every pair.
    for (uint32_t u = 0; u < n_; ++u) {
        if (!changes[u]) continue;
        const Node* node = order[u];
        std::vector<std::pair<unsigned, Candidate>> byId;   // candidates in parent id order
        for (const auto& [pid, parent] : node->parents)
            if (!flipEntries.count({u, index(pid)})) byId.push_back({pid, Candidate{kFixed, 0}});
        for (uint32_t k : incidentFlips_[u]) {
            const bool isFrom = flipFrom_[k] == u;
            const uint32_t other = isFrom ? flipTo_[k] : flipFrom_[k];
            byId.push_back({order[other]->nodeId, Candidate{k, static_cast<char>(isFrom ? 1 : 0)}});
        }
        std::sort(byId.begin(), byId.end(), [](const auto& x, const auto& y) { return x.first < y.first; });

        ChangingNode changing;
        const size_t m = byId.size();
        changing.candidates.reserve(m);
        for (const auto& [id, c] : byId) changing.candidates.push_back(c);
        changing.pairTexts.assign(m < 2 ? 0 : m * (m - 1) / 2, -1);
        const std::string child = node->getDisplayName();
        for (size_t j = 1; j < m; ++j) {
            const Node* q = order[index(byId[j].first)];
            for (size_t i = 0; i < j; ++i) {
                const Node* p = order[index(byId[i].first)];
                if (joined(p, q)) continue;
                changing.pairTexts[pairIndex(i, j)] = intern(pdag::vStructureText(child, p->getDisplayName(), q->getDisplayName()));
            }
        }
        changing_.push_back(std::move(changing));
    }

    // The network's own v-structures: the fixed ones and those of the orientation without flips.
    std::vector<std::string> texts(textIds_.size());
    for (const auto& [text, id] : textIds_) texts[static_cast<size_t>(id)] = text;
    inOriginal_.assign(texts.size(), 0);
    needed_.assign(texts.size(), 0);
    seen_.assign(texts.size(), 0);
    for (size_t t = 0; t < texts.size(); ++t) inOriginal_[t] = fixedTexts.count(texts[t]) ? 1 : 0;
    const std::vector<char> noFlips(edges.size(), 0);
    for (const ChangingNode& node : changing_) {
        active_.clear();
        for (uint32_t i = 0; i < node.candidates.size(); ++i)
            if (node.candidates[i].edge == kFixed || noFlips[node.candidates[i].edge] == node.candidates[i].parentWhenFlag)
                active_.push_back(i);
        for (size_t b = 1; b < active_.size(); ++b)
            for (size_t a = 0; a < b; ++a) {
                const int32_t t = node.pairTexts[pairIndex(active_[a], active_[b])];
                if (t < 0) continue;
                inOriginal_[static_cast<size_t>(t)] = 1;
                if (!fixedTexts.count(texts[static_cast<size_t>(t)]) && !needed_[static_cast<size_t>(t)]) {
                    needed_[static_cast<size_t>(t)] = 1;
                    ++neededCount_;
                }
            }
    }
    inDegree_.resize(loopSize_);
    stack_.reserve(loopSize_);
}

int32_t OrientationChecker::intern(const std::string& text) {
    auto [it, added] = textIds_.try_emplace(text, static_cast<int32_t>(textIds_.size()));
    return it->second;
}

bool OrientationChecker::sameVStructures(const std::vector<char>& flags) {
    if (++stamp_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        stamp_ = 1;
    }
    size_t neededSeen = 0;
    for (const ChangingNode& node : changing_) {
        active_.clear();
        for (uint32_t i = 0; i < node.candidates.size(); ++i) {
            const Candidate& c = node.candidates[i];
            if (c.edge == kFixed || flags[c.edge] == c.parentWhenFlag) active_.push_back(i);
        }
        for (size_t b = 1; b < active_.size(); ++b) {
            const size_t row = static_cast<size_t>(active_[b]) * (active_[b] - 1) / 2;
            for (size_t a = 0; a < b; ++a) {
                const int32_t t = node.pairTexts[row + active_[a]];
                if (t < 0) continue;
                const size_t ti = static_cast<size_t>(t);
                if (!inOriginal_[ti]) return false;
                if (needed_[ti] && seen_[ti] != stamp_) {
                    seen_[ti] = stamp_;
                    ++neededSeen;
                }
            }
        }
    }
    return neededSeen == neededCount_;
}

bool OrientationChecker::hasLoop(const std::vector<char>& flags) {
    std::copy(baseInDegree_.begin(), baseInDegree_.end(), inDegree_.begin());
    for (size_t k = 0; k < loopFrom_.size(); ++k) ++inDegree_[flags[k] ? loopFrom_[k] : loopTo_[k]];
    stack_.clear();
    for (uint32_t i = 0; i < loopSize_; ++i)
        if (inDegree_[i] == 0) stack_.push_back(i);
    size_t placed = 0;
    while (!stack_.empty()) {
        const uint32_t x = stack_.back();
        stack_.pop_back();
        ++placed;
        for (uint32_t c = childStart_[x]; c < childStart_[x + 1]; ++c)
            if (--inDegree_[children_[c]] == 0) stack_.push_back(children_[c]);
        for (uint32_t k : loopIncident_[x]) {
            const uint32_t tail = flags[k] ? loopTo_[k] : loopFrom_[k];
            if (tail != x) continue;
            const uint32_t head = flags[k] ? loopFrom_[k] : loopTo_[k];
            if (--inDegree_[head] == 0) stack_.push_back(head);
        }
    }
    return placed != loopSize_;
}

// Puts one flippable edge in the direction its flag asks for.
void orient(Network& network, const FlipEdge& e, bool flipped) {
    const unsigned from = flipped ? e.to : e.from;
    const unsigned to = flipped ? e.from : e.to;
    if (network.hasEdge(to, from)) network.removeEdge(to, from);
    if (!network.hasEdge(from, to)) network.addEdge(from, to);
}

}  // namespace

unsigned Network::outputEquivalentNetworks(bool toList, std::vector<std::string>& list, const std::string& text) {
    const std::string pdag = getPDAGString();
    unsigned count = 1;
    const std::string prefix = toList ? text : std::string();

    std::unique_ptr<OutputFile> file;
    if (toList) {
        list.push_back(getStructureString(0));
    } else {
        file = std::make_unique<OutputFile>(text);
        *file << "Partially_directed_graph_(PDAG):\n" << pdag << "\n" << "Network(s):\n" << getStructureString(0) << "\n";
    }

    parsePDAGUndirectedEdges(pdag);

    std::vector<FlipEdge> flippable;
    std::set<NodePair> recorded;
    for (const auto& [x, y] : pdagUndirectedEdges) {
        const unsigned e = allNodeData->getDataNumber(prefix + x);
        const unsigned f = allNodeData->getDataNumber(prefix + y);
        if (getNode(e)->isDiscrete != getNode(f)->isDiscrete) continue;
        if (whitelistEdges.count({e, f}) || whitelistEdges.count({f, e})) continue;
        if (!canHaveEdge(e, f) || !canHaveEdge(f, e)) continue;
        // Only an edge the network holds can be reversed, and each one once.
        if (!hasEdge(e, f) && !hasEdge(f, e)) continue;
        if (!recorded.insert({std::min(e, f), std::max(e, f)}).second) continue;
        flippable.push_back(hasEdge(e, f) ? FlipEdge{e, f} : FlipEdge{f, e});
    }

    if (!flippable.empty()) {
        OrientationChecker checker(*this, flippable);
        std::vector<char> flags(flippable.size(), 0);
        for (;;) {
            // Next value of the counter, the first flag being the lowest digit.
            size_t k = 0;
            while (k < flags.size() && flags[k]) {
                flags[k] = 0;
                orient(*this, flippable[k], false);
                ++k;
            }
            if (k == flags.size()) break;   // every combination has been tried
            flags[k] = 1;
            orient(*this, flippable[k], true);

            const bool equivalent = checker.namesAreSafe()
                                        ? checker.sameVStructures(flags) && !checker.hasLoop(flags)
                                        : !checker.hasLoop(flags) && getPDAGString() == pdag;
            if (!equivalent) continue;
            ++count;
            if (toList) list.push_back(getStructureString(0));
            else *file << getStructureString(0) << "\n";
        }
    }

    for (const FlipEdge& e : flippable) orient(*this, e, false);
    pdagUndirectedEdges.clear();
    if (file) file->close();
    return count;
}

void Network::addEquivalentEdgeRecall(Network& networkA, Network& networkB, double& total, const std::string& prefix,
                                      bool usePdagOfA) {
    Network& chosen = usePdagOfA ? networkA : networkB;
    chosen.parsePDAGUndirectedEdges(chosen.getPDAGString());
    std::set<std::string> undirected;
    for (const auto& [x, y] : chosen.pdagUndirectedEdges) undirected.insert(x + " " + y);

    unsigned edges = 0, found = 0;
    for (const auto& [id, node] : networkA.nodes) {
        const std::string child = node->getDisplayName();
        for (const auto& [pid, parent] : node->parents) {
            ++edges;
            const std::string parentName = parent->getDisplayName();
            if (networkB.hasEdgeByName(prefix + parentName, prefix + child)) {
                ++found;
            } else if ((undirected.count(child + " " + parentName) || undirected.count(parentName + " " + child)) &&
                       networkB.hasEdgeByName(prefix + child, prefix + parentName)) {
                ++found;
            }
        }
    }
    total += edges == 0 ? 1.0 : static_cast<double>(found) / edges;
}

}  // namespace tarnwick
