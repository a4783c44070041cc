// The depth-first walk over the reversible edges of a network (see the header).
//
// The walk works on a small local graph: the endpoints of the reversible
// edges (the only nodes whose parents change) and their neighbours, with
// every edge between them. Each local edge is open, in the network's
// direction, or reversed; the edges that are not reversible are set in the
// network's direction before the walk starts. Every change of an edge goes on
// a trail, so that a decision and all its consequences are taken back by
// unwinding the trail to the mark made before it.

#include "network/equivalence_class_walk.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "frame/fatal_error.hpp"
#include "network/member_structure_string.hpp"
#include "network/network.hpp"
#include "network/node_positions.hpp"
#include "network/pdag_text.hpp"

namespace tarnwick {

namespace {

constexpr uint32_t kNone = UINT32_MAX;

// True when the PDAG string of a network over these names can be read back
// into its v-structure texts, and its isolated nodes do not depend on the
// orientation: no name holds "<" or ":" (the separators inside a v-structure
// text), nor a space (which joins the names of a pair), and the parentheses
// of every name are balanced, so the groups of the string can be told apart.
bool namesKeepPdagReadable(const Network& network) {
    for (const auto& [id, node] : network.nodes) {
        const std::string name = node->getDisplayName();
        if (name.find_first_of("<: ") != std::string::npos) return false;
        int depth = 0;
        for (char c : name) {
            if (c == '(') ++depth;
            else if (c == ')' && --depth < 0) return false;
        }
        if (depth != 0) return false;
    }
    return true;
}

// Puts one reversible edge in the direction asked for.
void orient(Network& network, const ReversibleEdge& e, bool reversed) {
    const unsigned from = reversed ? e.to : e.from;
    const unsigned to = reversed ? e.from : e.to;
    if (network.hasEdge(to, from)) network.removeEdge(to, from);
    if (!network.hasEdge(from, to)) network.addEdge(from, to);
}

}  // namespace

class EquivalenceClassWalk::State {
public:
    State(Network& network, std::vector<ReversibleEdge> edges, std::string pdag);

    // The walk itself: calls show for every member (when given), adds the
    // members holding each edge direction into holders_ (when counting).
    uint64_t walk(const MemberShow* show, bool countHolders);
    // The same count, part by part where the parts are independent.
    uint64_t count(bool countHolders);
    void restoreNetwork();
    void collectHolders(uint64_t members, std::vector<EdgeMembers>& out) const;

private:
    // An entry of a local node's adjacency: the neighbour, the local edge, and
    // the neighbour's place among the node's possible parents (kNone for a
    // child it can never have as parent).
    struct Entry {
        uint32_t node;
        uint32_t edge;
        uint32_t candidate;
    };
    // Local edge in the network's direction.
    struct Edge {
        uint32_t tail;
        uint32_t head;
    };
    enum : uint8_t { kOpen = 0, kForward = 1, kReversed = 2 };

    uint32_t parentOf(uint32_t e) const { return state_[e] == kForward ? edges_[e].tail : edges_[e].head; }
    uint32_t childOf(uint32_t e) const { return state_[e] == kForward ? edges_[e].head : edges_[e].tail; }
    bool isOpen(const Entry& en) const { return state_[en.edge] == kOpen; }
    bool isParent(const Entry& en) const { return state_[en.edge] != kOpen && parentOf(en.edge) == en.node; }
    bool isChild(const Entry& en) const { return state_[en.edge] != kOpen && parentOf(en.edge) != en.node; }
    // Open, or pointing from the entry's node into the node that holds the entry.
    bool mayPointIn(const Entry& en) const { return isOpen(en) || isParent(en); }
    const Entry* begin(uint32_t v) const { return entries_.data() + entryStart_[v]; }
    const Entry* end(uint32_t v) const { return entries_.data() + entryStart_[v + 1]; }
    const Entry* find(uint32_t v, uint32_t w) const;
    // Whether parents p and q (candidate places) of v would form a
    // v-structure that the network's PDAG does not have.
    bool makesNewVStructure(uint32_t v, uint32_t p, uint32_t q) const {
        const int32_t t = pairText(v, p, q);
        return t >= 0 && textIsNew_[static_cast<size_t>(t)];
    }
    int32_t pairText(uint32_t v, uint32_t p, uint32_t q) const {
        if (p > q) std::swap(p, q);
        return pairTexts_[tableStart_[v] + static_cast<size_t>(q) * (q - 1) / 2 + p];
    }

    bool start();
    uint64_t search(const MemberShow* show, bool countHolders);
    void credit(size_t mark, uint64_t members, bool countHolders);
    std::vector<std::vector<uint32_t>> openParts() const;
    bool setEdge(uint32_t e, uint32_t parent);
    void countTexts(uint32_t e, int step);
    bool propagate();
    void undo(size_t mark);
    bool leafIsMember();
    bool hasLoop() const;
    void orientNetwork();

    Network& network_;
    std::vector<ReversibleEdge> reversible_;
    std::string pdag_;
    bool textsDecide_ = true;
    // The v-structure texts decide, and no node whose parents change shares
    // its display name, so every text belongs to one node's parents.
    bool partsAreIndependent_ = false;

    std::vector<unsigned> ids_;            // local node -> node id
    std::vector<uint32_t> localById_;      // node id -> local node, kNone when not local
    std::vector<Edge> edges_;              // reversible edges first, in counter order
    std::vector<uint32_t> entryStart_;     // adjacency of each local node, by neighbour
    std::vector<Entry> entries_;
    std::vector<uint8_t> state_;
    std::vector<uint32_t> trail_, queue_;
    size_t reversedCount_ = 0;

    // V-structure texts of the nodes whose parents change: a triangular table
    // of text ids per node by pair of candidate places (-1 for joined parents).
    std::vector<size_t> tableStart_;
    std::vector<int32_t> pairTexts_;
    std::vector<uint8_t> textIsNew_;       // not a v-structure of the network
    std::vector<uint8_t> textIsNeeded_;    // one of the network's, found only at these nodes
    std::vector<uint32_t> textSeen_;
    size_t neededCount_ = 0, neededSeen_ = 0;

    // The loop test: the nodes a loop can pass through, numbered apart, with
    // the edges that never change as children lists.
    size_t loopSize_ = 0;
    std::vector<uint32_t> childStart_, children_, baseInDegree_;
    std::vector<uint32_t> loopTail_, loopHead_;    // of the reversible edges, network's direction
    std::vector<std::vector<uint32_t>> loopIncident_;
    mutable std::vector<uint32_t> inDegree_, stack_;

    std::vector<uint8_t> applied_;         // reversible edges reversed in the network now
    std::unique_ptr<MemberStructureString> strings_;   // built when members are shown
    std::vector<uint8_t> reversed_;        // the member being shown: reversible edges reversed
    std::vector<uint64_t> holders_;        // per local edge: members in each direction
};

EquivalenceClassWalk::State::State(Network& network, std::vector<ReversibleEdge> edges, std::string pdag)
    : network_(network), reversible_(std::move(edges)), pdag_(std::move(pdag)) {
    textsDecide_ = namesKeepPdagReadable(network);

    const NodePositions positions(network);
    const std::vector<const Node*>& order = positions.nodes;
    const std::vector<uint32_t>& position = positions.byId;
    const unsigned maxId = static_cast<unsigned>(position.size() - 1);
    const size_t n = order.size();
    std::vector<std::vector<uint32_t>> children(n);
    for (uint32_t i = 0; i < n; ++i)
        for (const auto& [pid, parent] : order[i]->parents) children[position[pid]].push_back(i);

    // Changing nodes, and the local nodes: those and their neighbours.
    std::vector<char> changing(n, 0), local(n, 0);
    std::set<std::pair<uint32_t, uint32_t>> reversibleEntries;   // (child, parent) positions
    for (const ReversibleEdge& e : reversible_) {
        changing[position[e.from]] = changing[position[e.to]] = 1;
        reversibleEntries.insert({position[e.to], position[e.from]});
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (!changing[i]) continue;
        local[i] = 1;
        for (const auto& [pid, parent] : order[i]->parents) local[position[pid]] = 1;
        for (uint32_t c : children[i]) local[c] = 1;
    }
    if (textsDecide_) {
        std::unordered_map<std::string, unsigned> shown;
        for (const Node* node : order) ++shown[node->getDisplayName()];
        partsAreIndependent_ = true;
        for (uint32_t i = 0; i < n; ++i)
            if (changing[i] && shown[order[i]->getDisplayName()] > 1) partsAreIndependent_ = false;
    }
    std::vector<uint32_t> localOf(n, kNone);
    for (uint32_t i = 0; i < n; ++i)
        if (local[i]) {
            localOf[i] = static_cast<uint32_t>(ids_.size());
            ids_.push_back(order[i]->nodeId);
        }
    const size_t m = ids_.size();
    localById_.assign(static_cast<size_t>(maxId) + 1, kNone);
    for (uint32_t v = 0; v < m; ++v) localById_[ids_[v]] = v;

    // Local edges: the reversible ones first, then every other edge between local nodes.
    for (const ReversibleEdge& e : reversible_) edges_.push_back({localOf[position[e.from]], localOf[position[e.to]]});
    for (uint32_t i = 0; i < n; ++i) {
        if (!local[i]) continue;
        for (const auto& [pid, parent] : order[i]->parents) {
            const uint32_t p = position[pid];
            if (local[p] && !reversibleEntries.count({i, p})) edges_.push_back({localOf[p], localOf[i]});
        }
    }
    state_.assign(edges_.size(), kOpen);
    holders_.assign(edges_.size() * 2, 0);
    applied_.assign(reversible_.size(), 0);

    // Adjacency, sorted by neighbour; candidate places in that order.
    entryStart_.assign(m + 1, 0);
    for (const Edge& e : edges_) {
        ++entryStart_[e.tail + 1];
        ++entryStart_[e.head + 1];
    }
    for (size_t v = 0; v < m; ++v) entryStart_[v + 1] += entryStart_[v];
    entries_.resize(entryStart_[m]);
    {
        std::vector<uint32_t> fill(entryStart_.begin(), entryStart_.end() - 1);
        for (uint32_t e = 0; e < edges_.size(); ++e) {
            const bool reversible = e < reversible_.size();
            entries_[fill[edges_[e].head]++] = {edges_[e].tail, e, reversible ? 0u : 1u};   // 1: a parent that stays
            entries_[fill[edges_[e].tail]++] = {edges_[e].head, e, reversible ? 0u : 2u};   // 2: a child that stays
        }
    }
    tableStart_.assign(m, static_cast<size_t>(kNone));
    std::unordered_map<std::string, int32_t> textIds;
    for (uint32_t v = 0; v < m; ++v) {
        Entry* first = entries_.data() + entryStart_[v];
        Entry* last = entries_.data() + entryStart_[v + 1];
        std::sort(first, last, [](const Entry& a, const Entry& b) { return a.node < b.node; });
        const bool changes = changing[position[ids_[v]]];
        uint32_t places = 0;
        for (Entry* en = first; en != last; ++en)
            en->candidate = (changes && en->candidate != 2) ? places++ : kNone;
        if (!changes) continue;
        tableStart_[v] = pairTexts_.size();
        pairTexts_.resize(pairTexts_.size() + (places < 2 ? 0 : static_cast<size_t>(places) * (places - 1) / 2), -1);
    }
    if (textsDecide_) {
        for (uint32_t v = 0; v < m; ++v) {
            if (tableStart_[v] == kNone) continue;
            const std::string child = network.getNode(ids_[v])->getDisplayName();
            for (const Entry* q = begin(v); q != end(v); ++q) {
                if (q->candidate == kNone) continue;
                for (const Entry* p = begin(v); p != q; ++p) {
                    if (p->candidate == kNone || find(p->node, q->node)) continue;
                    const std::string text = pdag::vStructureText(child, network.getNode(ids_[p->node])->getDisplayName(),
                                                                  network.getNode(ids_[q->node])->getDisplayName());
                    auto [it, added] = textIds.try_emplace(text, static_cast<int32_t>(textIds.size()));
                    pairTexts_[tableStart_[v] + static_cast<size_t>(q->candidate) * (q->candidate - 1) / 2 + p->candidate] =
                        it->second;
                }
            }
        }
        // The network's own v-structures: at the nodes that never change, and at the others as they stand.
        std::unordered_set<std::string> fixedTexts;
        for (uint32_t i = 0; i < n; ++i) {
            if (changing[i] || order[i]->parents.size() < 2) continue;
            const std::string child = order[i]->getDisplayName();
            const auto& parents = order[i]->parents;
            for (auto p = parents.begin(); p != parents.end(); ++p)
                for (auto q = std::next(p); q != parents.end(); ++q)
                    if (!p->second->parents.count(q->first) && !q->second->parents.count(p->first))
                        fixedTexts.insert(pdag::vStructureText(child, p->second->getDisplayName(), q->second->getDisplayName()));
        }
        textIsNew_.assign(textIds.size(), 1);
        textIsNeeded_.assign(textIds.size(), 0);
        textSeen_.assign(textIds.size(), 0);
        for (const auto& [text, id] : textIds)
            if (fixedTexts.count(text)) textIsNew_[static_cast<size_t>(id)] = 0;
        for (uint32_t v = 0; v < m; ++v) {
            if (tableStart_[v] == kNone) continue;
            for (const Entry* q = begin(v); q != end(v); ++q) {
                if (q->candidate == kNone) continue;
                const bool qIn = q->edge >= reversible_.size() || edges_[q->edge].head == v;
                for (const Entry* p = begin(v); p != q; ++p) {
                    if (p->candidate == kNone) continue;
                    const bool pIn = p->edge >= reversible_.size() || edges_[p->edge].head == v;
                    const int32_t t = pairText(v, p->candidate, q->candidate);
                    if (t < 0 || !pIn || !qIn) continue;
                    const size_t ti = static_cast<size_t>(t);
                    if (textIsNew_[ti]) {   // not at a node that never changes
                        textIsNew_[ti] = 0;
                        textIsNeeded_[ti] = 1;
                    }
                }
            }
        }
        for (uint8_t needed : textIsNeeded_) neededCount_ += needed;
    }

    // The loop test. Edges that never change follow the network, which has no
    // loop, so a loop of an orientation runs through reversible edges and, in
    // between, along unchanging paths from one changing node to another; only
    // the nodes on such paths can be on a loop.
    std::vector<std::vector<uint32_t>> fixedChildren(n), fixedParents(n);
    for (uint32_t i = 0; i < n; ++i)
        for (const auto& [pid, parent] : order[i]->parents)
            if (!reversibleEntries.count({i, position[pid]})) {
                fixedChildren[position[pid]].push_back(i);
                fixedParents[i].push_back(position[pid]);
            }
    auto reachedFromChanging = [&](const std::vector<std::vector<uint32_t>>& next) {
        std::vector<char> reached(changing);
        std::vector<uint32_t> todo;
        for (uint32_t i = 0; i < n; ++i)
            if (changing[i]) todo.push_back(i);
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
    std::vector<uint32_t> loopIndex(n, kNone);
    for (uint32_t i = 0; i < n; ++i)
        if (below[i] && above[i]) loopIndex[i] = static_cast<uint32_t>(loopSize_++);
    baseInDegree_.assign(loopSize_, 0);
    childStart_.assign(loopSize_ + 1, 0);
    for (uint32_t i = 0; i < n; ++i) {
        if (loopIndex[i] == kNone) continue;
        for (uint32_t c : fixedChildren[i])
            if (loopIndex[c] != kNone) {
                ++childStart_[loopIndex[i] + 1];
                ++baseInDegree_[loopIndex[c]];
            }
    }
    for (size_t i = 0; i < loopSize_; ++i) childStart_[i + 1] += childStart_[i];
    children_.resize(childStart_[loopSize_]);
    std::vector<uint32_t> fill(childStart_.begin(), childStart_.end() - 1);
    for (uint32_t i = 0; i < n; ++i) {
        if (loopIndex[i] == kNone) continue;
        for (uint32_t c : fixedChildren[i])
            if (loopIndex[c] != kNone) children_[fill[loopIndex[i]]++] = loopIndex[c];
    }
    loopIncident_.resize(loopSize_);
    for (uint32_t k = 0; k < reversible_.size(); ++k) {
        loopTail_.push_back(loopIndex[position[reversible_[k].from]]);
        loopHead_.push_back(loopIndex[position[reversible_[k].to]]);
        loopIncident_[loopTail_[k]].push_back(k);
        loopIncident_[loopHead_[k]].push_back(k);
    }
    inDegree_.resize(loopSize_);
    stack_.reserve(loopSize_);
}

const EquivalenceClassWalk::State::Entry* EquivalenceClassWalk::State::find(uint32_t v, uint32_t w) const {
    const Entry* first = begin(v);
    const Entry* last = end(v);
    const Entry* it = std::lower_bound(first, last, w, [](const Entry& en, uint32_t node) { return en.node < node; });
    return it != last && it->node == w ? it : nullptr;
}

bool EquivalenceClassWalk::State::setEdge(uint32_t e, uint32_t parent) {
    const uint8_t want = parent == edges_[e].tail ? kForward : kReversed;
    if (state_[e] != kOpen) return state_[e] == want;
    const uint32_t child = want == kForward ? edges_[e].head : edges_[e].tail;
    if (textsDecide_ && tableStart_[child] != kNone) {
        const uint32_t place = find(child, parent)->candidate;
        for (const Entry* q = begin(child); q != end(child); ++q)
            if (isParent(*q) && makesNewVStructure(child, place, q->candidate)) return false;
    }
    state_[e] = want;
    if (want == kReversed) ++reversedCount_;
    trail_.push_back(e);
    queue_.push_back(e);
    countTexts(e, 1);
    return true;
}

// Counts (step 1) or uncounts (step -1) the network's own v-structures that
// the edge e, as it is set now, forms with the other parents of its child.
void EquivalenceClassWalk::State::countTexts(uint32_t e, int step) {
    const uint32_t child = childOf(e);
    if (!textsDecide_ || tableStart_[child] == kNone || neededCount_ == 0) return;
    const uint32_t place = find(child, parentOf(e))->candidate;
    for (const Entry* q = begin(child); q != end(child); ++q) {
        if (q->edge == e || !isParent(*q)) continue;
        const int32_t t = pairText(child, place, q->candidate);
        if (t < 0 || !textIsNeeded_[static_cast<size_t>(t)]) continue;
        uint32_t& seen = textSeen_[static_cast<size_t>(t)];
        if (step > 0) {
            if (seen++ == 0) ++neededSeen_;
        } else if (--seen == 0) {
            --neededSeen_;
        }
    }
}

// Draws the consequences of the edges on the queue until none is left, or
// returns false as soon as two of them clash. For a new edge x -> y:
// - y -> q for every open y - q where q -> y would make a new v-structure with x;
// - x -> c for every y -> c joined to x, and a -> y for every a -> x joined to
//   y, either other way closing a loop of three;
// - a -> y for an open a - y where y -> a would, through loops of three, give
//   a the parents x and d -> y, a new v-structure;
// - a -> b for an open a - b where b -> a would, through a path c -> d -> b
//   joined to a at c and d, give a the parents b and c, a new v-structure.
bool EquivalenceClassWalk::State::propagate() {
    for (size_t next = 0; next < queue_.size(); ++next) {
        const uint32_t e = queue_[next];
        const uint32_t x = parentOf(e), y = childOf(e);
        bool ok = true;

        // Loops of three, with x -> y as the first or the second edge.
        for (const Entry* c = begin(y); ok && c != end(y); ++c)
            if (isChild(*c))
                if (const Entry* xc = find(x, c->node)) ok = setEdge(xc->edge, x);
        for (const Entry* a = begin(x); ok && a != end(x); ++a)
            if (isParent(*a))
                if (const Entry* ya = find(y, a->node)) ok = setEdge(ya->edge, a->node);

        if (ok && textsDecide_ && tableStart_[y] != kNone) {
            const uint32_t placeX = find(y, x)->candidate;
            for (const Entry* q = begin(y); ok && q != end(y); ++q)
                if (isOpen(*q) && makesNewVStructure(y, placeX, q->candidate)) ok = setEdge(q->edge, y);
            // x -> y and d -> y, with a joined to y, x and d: a -> y.
            for (const Entry* a = begin(y); ok && a != end(y); ++a) {
                if (!isOpen(*a)) continue;
                const Entry* ax = find(a->node, x);
                if (!ax || !mayPointIn(*ax)) continue;
                for (const Entry* d = begin(y); ok && d != end(y); ++d) {
                    if (d->node == x || !isParent(*d)) continue;
                    const Entry* ad = find(a->node, d->node);
                    if (!ad || !mayPointIn(*ad) || !makesNewVStructure(a->node, ax->candidate, ad->candidate)) continue;
                    ok = setEdge(a->edge, a->node);
                    break;
                }
            }
        }
        if (ok && textsDecide_) {
            // x -> y as c -> d, with d -> b and an open a - b: a -> b.
            for (const Entry* b = begin(y); ok && b != end(y); ++b) {
                if (!isChild(*b) || tableStart_[b->node] == kNone) continue;
                for (const Entry* a = begin(b->node); ok && a != end(b->node); ++a) {
                    if (!isOpen(*a)) continue;
                    const Entry* ay = find(a->node, y);
                    const Entry* ax = find(a->node, x);
                    if (!ay || !ax || !mayPointIn(*ay) || !mayPointIn(*ax)) continue;
                    if (makesNewVStructure(a->node, find(a->node, b->node)->candidate, ax->candidate))
                        ok = setEdge(a->edge, a->node);
                }
            }
            // x -> y as d -> b, with c -> d and an open a - b: a -> b.
            if (tableStart_[y] != kNone)
                for (const Entry* c = begin(x); ok && c != end(x); ++c) {
                    if (!isParent(*c)) continue;
                    for (const Entry* a = begin(y); ok && a != end(y); ++a) {
                        if (!isOpen(*a) || a->node == c->node) continue;
                        const Entry* ax = find(a->node, x);
                        const Entry* ac = find(a->node, c->node);
                        if (!ax || !ac || !mayPointIn(*ax) || !mayPointIn(*ac)) continue;
                        if (makesNewVStructure(a->node, find(a->node, y)->candidate, ac->candidate))
                            ok = setEdge(a->edge, a->node);
                    }
                }
        }
        if (!ok) {
            queue_.clear();
            return false;
        }
    }
    queue_.clear();
    return true;
}

void EquivalenceClassWalk::State::undo(size_t mark) {
    while (trail_.size() > mark) {
        const uint32_t e = trail_.back();
        trail_.pop_back();
        countTexts(e, -1);
        if (state_[e] == kReversed) --reversedCount_;
        state_[e] = kOpen;
    }
}

bool EquivalenceClassWalk::State::hasLoop() const {
    std::copy(baseInDegree_.begin(), baseInDegree_.end(), inDegree_.begin());
    auto reversed = [&](size_t k) { return state_[k] == kReversed; };
    for (size_t k = 0; k < loopTail_.size(); ++k) ++inDegree_[reversed(k) ? loopTail_[k] : loopHead_[k]];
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
            const uint32_t tail = reversed(k) ? loopHead_[k] : loopTail_[k];
            if (tail != x) continue;
            const uint32_t head = reversed(k) ? loopTail_[k] : loopHead_[k];
            if (--inDegree_[head] == 0) stack_.push_back(head);
        }
    }
    return placed != loopSize_;
}

void EquivalenceClassWalk::State::orientNetwork() {
    for (size_t k = 0; k < reversible_.size(); ++k) {
        const uint8_t reversed = state_[k] == kReversed ? 1 : 0;
        if (applied_[k] == reversed) continue;
        orient(network_, reversible_[k], reversed != 0);
        applied_[k] = reversed;
    }
}

void EquivalenceClassWalk::State::restoreNetwork() {
    for (size_t k = 0; k < reversible_.size(); ++k)
        if (applied_[k]) {
            orient(network_, reversible_[k], false);
            applied_[k] = 0;
        }
}

// Every orientation the walk completes has passed the rules, which already
// rule out every new v-structure; what is left to check is the loop test and
// that none of the network's own v-structures has gone.
bool EquivalenceClassWalk::State::leafIsMember() {
    if (textsDecide_) return neededSeen_ == neededCount_ && !hasLoop();
    if (hasLoop()) return false;
    orientNetwork();
    return network_.getPDAGString() == pdag_;
}

bool EquivalenceClassWalk::State::start() {
    std::fill(holders_.begin(), holders_.end(), 0);
    // The edges that are not reversible stay as the network has them.
    bool consistent = true;
    for (uint32_t e = static_cast<uint32_t>(reversible_.size()); consistent && e < edges_.size(); ++e)
        consistent = setEdge(e, edges_[e].tail);
    return consistent && propagate();
}

// The members found below a decision hold every edge set since its mark.
void EquivalenceClassWalk::State::credit(size_t mark, uint64_t members, bool countHolders) {
    if (!countHolders || members == 0) return;
    for (size_t i = mark; i < trail_.size(); ++i) holders_[2 * trail_[i] + state_[trail_[i]] - 1] += members;
}

uint64_t EquivalenceClassWalk::State::search(const MemberShow* show, bool countHolders) {
    const uint32_t flags = static_cast<uint32_t>(reversible_.size());
    auto leaf = [&]() -> uint64_t {
        if (!leafIsMember()) return 0;
        if (show) {
            for (uint32_t k = 0; k < flags; ++k) reversed_[k] = state_[k] == kReversed ? 1 : 0;
            (*show)(reversedCount_ == 0, strings_->write(reversed_));
        }
        return 1;
    };
    auto nextOpen = [&](uint32_t below) -> uint32_t {
        while (below > 0)
            if (state_[--below] == kOpen) return below;
        return kNone;
    };

    // One frame per open digit being decided: 0 not yet tried, 1 trying the
    // network's direction, 2 trying the reversal.
    struct Frame {
        uint32_t digit;
        uint8_t choice;
        size_t mark;
        uint64_t members;
    };
    std::vector<Frame> frames;
    const uint32_t first = nextOpen(flags);
    if (first == kNone) return leaf();
    frames.push_back({first, 0, 0, 0});
    for (;;) {
        Frame& f = frames.back();
        if (f.choice == 2) {
            const uint64_t members = f.members;
            frames.pop_back();
            if (frames.empty()) return members;
            Frame& up = frames.back();
            credit(up.mark, members, countHolders);
            up.members += members;
            undo(up.mark);
            continue;
        }
        ++f.choice;
        f.mark = trail_.size();
        const uint32_t e = f.digit;
        if (!setEdge(e, f.choice == 1 ? edges_[e].tail : edges_[e].head) || !propagate()) {
            undo(f.mark);
            continue;
        }
        const uint32_t next = nextOpen(e);
        if (next == kNone) {
            const uint64_t members = leaf();
            credit(f.mark, members, countHolders);
            f.members += members;
            undo(f.mark);
            continue;
        }
        frames.push_back({next, 0, 0, 0});
    }
}

uint64_t EquivalenceClassWalk::State::walk(const MemberShow* show, bool countHolders) {
    if (show && !strings_) {
        restoreNetwork();
        strings_ = std::make_unique<MemberStructureString>(network_, reversible_);
        reversed_.assign(reversible_.size(), 0);
    }
    const uint64_t total = start() ? search(show, countHolders) : 0;
    credit(0, total, countHolders);
    undo(0);
    return total;
}

// The reversible edges left open once the others are set, grouped by the
// strongly connected parts of the graph in which an open edge goes both ways
// and every other edge one way (over the nodes a loop can pass through).
// A loop of a member lies within one part, and every open edge at a node
// lies in that node's part, so the parts can be oriented independently when
// the v-structures of each node are its own (see partsAreIndependent_).
std::vector<std::vector<uint32_t>> EquivalenceClassWalk::State::openParts() const {
    const uint32_t flags = static_cast<uint32_t>(reversible_.size());
    // Tarjan's algorithm without recursion.
    std::vector<uint32_t> index(loopSize_, kNone), low(loopSize_, 0), part(loopSize_, kNone), stack, path;
    std::vector<std::pair<uint32_t, uint32_t>> calls;   // node, next neighbour to look at
    uint32_t counter = 0, parts = 0;
    // Neighbour i of x: the fixed children first, then the ends of the
    // reversible edges that can leave x (kNone for one that cannot).
    auto neighbour = [&](uint32_t x, uint32_t i) -> uint32_t {
        const uint32_t fixed = childStart_[x + 1] - childStart_[x];
        if (i < fixed) return children_[childStart_[x] + i];
        const uint32_t k = loopIncident_[x][i - fixed];
        const bool leaves = state_[k] == kOpen || (state_[k] == kForward ? loopTail_[k] == x : loopHead_[k] == x);
        if (!leaves) return kNone;
        return loopTail_[k] == x ? loopHead_[k] : loopTail_[k];
    };
    auto degree = [&](uint32_t x) {
        return static_cast<uint32_t>(childStart_[x + 1] - childStart_[x] + loopIncident_[x].size());
    };
    for (uint32_t root = 0; root < loopSize_; ++root) {
        if (index[root] != kNone) continue;
        calls.push_back({root, 0});
        index[root] = low[root] = counter++;
        stack.push_back(root);
        while (!calls.empty()) {
            auto& [x, i] = calls.back();
            if (i < degree(x)) {
                const uint32_t y = neighbour(x, i++);
                if (y == kNone) continue;
                if (index[y] == kNone) {
                    index[y] = low[y] = counter++;
                    stack.push_back(y);
                    calls.push_back({y, 0});
                } else if (part[y] == kNone) {
                    low[x] = std::min(low[x], index[y]);
                }
                continue;
            }
            const uint32_t done = x;
            calls.pop_back();
            if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[done]);
            if (low[done] == index[done]) {
                uint32_t y;
                do {
                    y = stack.back();
                    stack.pop_back();
                    part[y] = parts;
                } while (y != done);
                ++parts;
            }
        }
    }
    std::vector<std::vector<uint32_t>> byPart(parts);
    for (uint32_t k = 0; k < flags; ++k)
        if (state_[k] == kOpen) byPart[part[loopTail_[k]]].push_back(k);
    std::vector<std::vector<uint32_t>> open;
    for (auto& edges : byPart)
        if (!edges.empty()) open.push_back(std::move(edges));
    return open;
}

uint64_t EquivalenceClassWalk::State::count(bool countHolders) {
    if (!start()) {
        undo(0);
        return 0;
    }
    const std::vector<std::vector<uint32_t>> parts =
        partsAreIndependent_ ? openParts() : std::vector<std::vector<uint32_t>>();
    uint64_t total = 0;
    if (parts.size() < 2) {
        total = search(nullptr, countHolders);
    } else {
        // Each part is walked with the others as the network has them; the
        // class is every combination of the parts' orientations.
        std::vector<uint64_t> sizes;
        total = 1;
        for (size_t g = 0; g < parts.size(); ++g) {
            const size_t mark = trail_.size();
            bool consistent = true;
            for (size_t h = 0; h < parts.size(); ++h)
                if (h != g)
                    for (uint32_t e : parts[h]) consistent = consistent && setEdge(e, edges_[e].tail);
            consistent = consistent && propagate();
            sizes.push_back(consistent ? search(nullptr, countHolders) : 0);
            undo(mark);
            if (__builtin_mul_overflow(total, sizes.back(), &total))
                fatalError("The equivalence class of the network has more than 18446744073709551615 members, too many to count!");
        }
        if (countHolders && total > 0)
            for (size_t g = 0; g < parts.size(); ++g)
                for (uint32_t e : parts[g]) {
                    holders_[2 * e] *= total / sizes[g];
                    holders_[2 * e + 1] *= total / sizes[g];
                }
    }
    credit(0, total, countHolders);
    undo(0);
    return total;
}

void EquivalenceClassWalk::State::collectHolders(uint64_t members, std::vector<EdgeMembers>& out) const {
    out.clear();
    for (const auto& [id, node] : network_.nodes)
        for (const auto& [pid, parent] : node->parents) {
            const uint32_t v = localById_[id], p = localById_[pid];
            const Entry* en = v == kNone || p == kNone ? nullptr : find(v, p);
            if (!en) {
                out.push_back({pid, id, members});
                continue;
            }
            const bool forward = edges_[en->edge].tail == p;
            const uint64_t asNow = holders_[2 * en->edge + (forward ? 0 : 1)];
            const uint64_t reversed = holders_[2 * en->edge + (forward ? 1 : 0)];
            if (asNow) out.push_back({pid, id, asNow});
            if (reversed) out.push_back({id, pid, reversed});
        }
    std::sort(out.begin(), out.end(),
              [](const EdgeMembers& a, const EdgeMembers& b) { return a.to != b.to ? a.to < b.to : a.from < b.from; });
}

EquivalenceClassWalk::EquivalenceClassWalk(Network& network, std::vector<ReversibleEdge> edges, std::string pdag)
    : state_(std::make_unique<State>(network, std::move(edges), std::move(pdag))) {}

EquivalenceClassWalk::~EquivalenceClassWalk() = default;

uint64_t EquivalenceClassWalk::forEachMember(const MemberShow& show) {
    const uint64_t members = state_->walk(&show, false);
    state_->restoreNetwork();
    return members;
}

uint64_t EquivalenceClassWalk::countMembers() {
    const uint64_t members = state_->count(false);
    state_->restoreNetwork();
    return members;
}

uint64_t EquivalenceClassWalk::countEdgeMembers(std::vector<EdgeMembers>& edges) {
    const uint64_t members = state_->count(true);
    state_->restoreNetwork();
    state_->collectHolders(members, edges);
    return members;
}

}  // namespace tarnwick
