#pragma once
// The network folder: the graph over the nodes, its edits, loop checks and
// edge constraints, its equivalence class, enumeration, edge tests and files.
//
// A network: one node per variable of the data store, keyed by the
// variable's data number, with the parents of every node as its edges, the
// edge constraints and the score settings. The search that changes it keeps
// its own state (search/search_strategy.hpp).
//
// Every pass over nodes runs in ascending id order and every pass over a
// node's parents in ascending parent id, which fixes every output order.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/bit_vector.hpp"
#include "network/edge_constraints.hpp"
#include "nodes/node.hpp"
#include "nodes/score_context.hpp"

namespace tarnwick {

class AllNodeData;
struct NoData;



struct NodeCounts {
    unsigned discrete = 0, factors = 0, continuous = 0, noData = 0, edges = 0;
    unsigned totalNodes() const { return discrete + factors + continuous + noData; }
};

class Network {
public:
    Network(AllNodeData* allNodeData, ScoreType scoreType, ScoreFix scoreFix);
    virtual ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // ---- virtual operations ----
    virtual double calculateScore();
    virtual void calculatePosteriors() {}
    virtual void prepareDealPosteriors() {}
    virtual void fitNodeParameters();
    virtual void buildParameterLabels() {}
    virtual void outputPriors(const std::string& /*fileName*/) {}
    virtual void outputPosteriors(const std::string& /*fileName*/) {}
    virtual NetworkKind kind() const = 0;
    // The kind as the network files and reports name it: "bnlearn" or "deal".
    std::string getNetworkType() const { return kind() == NetworkKind::Deal ? "deal" : "bnlearn"; }
    virtual std::string getScoreTypeName() const;
    virtual std::string getScoreFixName() const;
    virtual void addNodeForData(unsigned nodeId) = 0;
    // addNodeForData for each of the given variables, in that order.
    virtual void addNodesForData(const std::vector<unsigned>& numbers);
    // What its nodes are scored from (nodes/score_context.hpp).
    virtual ScoreContext scoreContext() = 0;

    // ---- nodes ----
    Node* getNode(unsigned nodeId) const;
    Node* findNode(unsigned nodeId) const;
    bool hasNode(const std::string& name) const;
    // `place` says where the node was named ("line 4 of network file n.dat"),
    // kept for a node without data so that a later refusal can point there.
    void addNode(const std::string& spec, const std::string& place = "");
    void addNoDataNode(const std::string& spec, NoData* data, std::unique_ptr<NoData> newData,
                       const std::string& place = "");
    void removeNode(unsigned nodeId);

    // ---- edges ----
    void addEdge(unsigned fromId, unsigned toId);
    void addEdgeByName(const std::string& fromName, const std::string& toName);
    bool hasEdge(unsigned fromId, unsigned toId) const;
    bool hasEdgeByName(const std::string& fromName, const std::string& toName) const;
    void removeEdge(unsigned fromId, unsigned toId);
    void removeParent(unsigned parentId, Node& child);
    void reverseEdge(unsigned fromId, unsigned toId);
    void removeAllEdges();
    bool canHaveEdge(unsigned fromId, unsigned toId) const;
    // Makes `parent` a parent of `child`, with the level nodes of its factor
    // group when it is a factor: an edge from a factor brings its levels.
    void addParentWithFactor(Node& child, Node& parent);

    // ---- whole network ----
    bool hasLoop();
    void printLoopNodes() const;
    std::string getStructureString(size_t maxLength);
    void loadFromStructureString(const std::string& text, const std::string& prefix);
    bool isValid() const;

    // ---- the individuals its models leave out ----
    // The network owns its list of excluded individuals; its nodes point at
    // it, stamped with the list's generation, a number no other list made in
    // the process has, so that what was built for one list (a scoring cache)
    // is never taken for a later list that happens to get the same address.
    // Rebuilding frees the old list unless a caller still holds it.
    // buildExcludedIndividuals: the individuals with a missing value in any
    // node's variable (fatal for a node without data or a network without
    // nodes). resetExcludedIndividuals: `count` individuals, none left out.
    // Both return the new list, for a caller that keeps it past a rebuild.
    std::shared_ptr<const BitVector> buildExcludedIndividuals();
    std::shared_ptr<const BitVector> resetExcludedIndividuals(size_t count);
    // The list last built or reset; null before the first.
    const BitVector* excludedIndividuals() const { return excludedIndividuals_.get(); }
    // How many lists of excluded individuals are alive in the process.
    static size_t excludedListsAlive();
    NodeCounts countNodesAndEdges() const;
    void deleteAllNodeData();
    void clearNodeCaches();
    void copyMissingFlagsTo(Network& other, const std::string& prefix, bool plainNames) const;
    // "[a|b:c]": the node's display name and its parents' (factor levels left out).
    std::string nodeBlock(const Node& node) const;

    // ---- equivalence class (PDAG), equivalent networks, Markov blanket ----
    // The network's equivalence class as text: isolated nodes, undirected
    // edges and v-structures, so that equivalent networks give equal strings.
    std::string getPDAGString();
    // Fills pdagUndirectedEdges with the undirected edges of a PDAG string.
    void parsePDAGUndirectedEdges(const std::string& pdag);
    // Lists the network and every equivalent orientation of it, to the file
    // `text` or (toList) to `list` with `text` as the node-name prefix;
    // returns how many were listed. The network must have no loop.
    unsigned outputEquivalentNetworks(bool toList, std::vector<std::string>& list, const std::string& text);
    // Adds to total the share of networkA's edges that networkB holds, an
    // edge left undirected by the PDAG (of A, or of B) counting either way.
    static void addEquivalentEdgeRecall(Network& networkA, Network& networkB, double& total, const std::string& prefix,
                                        bool usePdagOfA);
    // Gives the empty network `blanket` the node's Markov blanket: the node,
    // its parents, its children and their other parents, with the edges into
    // the node and into its children (models/network_factory.hpp makes it).
    void fillMarkovBlanket(Network& blanket, const std::string& nodeName);

    // ---- network files (io/network_file_writers.cpp) ----
    // The layouts the input-network task reads, nodes named by display name;
    // a factor is written once, by its main node, and its level nodes never.
    // Each file is written completely or the run stops naming it.
    // The node and edge list: one line per node, then "<parent> <child>" per edge.
    void writeNetworkFile(const std::string& fileName) const;
    // The igraph node file: "id name type fileno", type "f" for a factor.
    void writeIgraphNodesFile(const std::string& fileName) const;
    // The igraph edge file: "from to chisq", each edge with the chi-square of
    // its edge test. The tests are calculated here, so every node needs data
    // and the excluded-individuals list must have been built.
    void writeIgraphEdgesFile(const std::string& fileName);
    // ---- end of network files ----

    // ---- loop check after one edit ----
    // For a network that was acyclic before the edge from -> to was made:
    // whether it now has a loop (which must run through that edge, or through
    // the edges the factor of `from` brought with it). Walks only the
    // ancestors of `from`, so a search need not run a full loop check.
    bool edgeClosesLoop(unsigned from, unsigned to);

    // ---- all-networks enumeration (network_enumeration.cpp) ----
    // A walk over every network the constraints allow over this network's
    // nodes. The first network of the walk: exactly the whitelisted edges;
    // fills enumerationPairs and enumerationStates with the pairs left free.
    void setFirstEnumeratedNetwork();
    // Advances to the next network of the walk; more becomes false (and the
    // network stays as it is) when every network has been visited.
    void setNextEnumeratedNetwork(bool& more);
    // The nodes whose parents the last step of the walk changed, in ascending
    // id order; empty once the first network is set and after the step that
    // finds no next network.
    const std::vector<unsigned>& changedByLastStep() const { return enumerationChanged_; }

    // ---- edge constraints ----
    void addWhitelistNode(const std::string& name);
    void addBlacklistNode(const std::string& name);
    void addNoParentNode(const std::string& name);
    void addNoChildNode(const std::string& name);
    void setEdgeTypes(const std::set<NodePair>& notAllowedTypes);
    void applyWhiteAndBlackLists();
    double getEdgeProbability(unsigned fromId, unsigned toId) const;
    void setEdgeProbabilities(const std::map<NodePair, double>& byNodes, const std::map<NodePair, double>& byTypes);
    // The other network's constraints whole (same store, same node ids),
    // with its whitelisted edges added to this network.
    void copyConstraintsFrom(const Network& other);
    // The other network's lists for the nodes named prefix + its node names,
    // and its edge types (edge probabilities are not taken); the whitelisted
    // edges are added.
    void copyConstraintsWithPrefix(const Network& other, const std::string& prefix);

    // ---- fields ----
    EdgeConstraints constraints;
    ScoreType scoreType;
    ScoreFix scoreFix;
    std::vector<std::pair<std::string, std::string>> pdagUndirectedEdges;
    std::vector<NodePair> enumerationPairs;
    std::vector<unsigned> enumerationStates;
    bool suppressZeroVarianceWarning = false;
    // Entered and removed only by the network's own node operations, which
    // keep the index by id that findNode reads in step.
    std::map<unsigned, std::unique_ptr<Node>> nodes;
    std::map<unsigned, Node*> discreteNodes;
    std::map<unsigned, Node*> continuousNodes;
    std::map<std::string, Node*> noDataNodes;
    std::map<std::string, std::string> noDataNodePlaces;   // name -> where a file named it
    AllNodeData* allNodeData;
    double imaginarySampleSize = 10.0;

protected:
    // The context of the settings every kind shares.
    ScoreContext sharedScoreContext(NetworkKind kind) const;
    // Enters a node created for a data variable into the node maps.
    void insertDataNode(std::unique_ptr<Node> node, unsigned nodeId, bool discrete);
    // Creates the node for a variable of the store (the kind decides the classes).
    void addNodeForDataWith(unsigned nodeId, std::unique_ptr<Node> (*discrete)(const std::string&, DiscreteData*),
                            std::unique_ptr<Node> (*continuous)(const std::string&, CtsData*));
    // The same for many variables, the node objects made on the threads of -threads.
    void addNodesForDataWith(const std::vector<unsigned>& numbers,
                             std::unique_ptr<Node> (*discrete)(const std::string&, DiscreteData*),
                             std::unique_ptr<Node> (*continuous)(const std::string&, CtsData*));

private:
    void addWhitelistedEdges();
    // The index of the nodes by id, while the ids are dense enough for one
    // (the highest below four times the node count, plus 1024); a network
    // over a few variables of a large store is looked up in its map instead.
    void indexNode(unsigned nodeId, Node* node);
    std::vector<Node*> nodeById_;
    bool indexed_ = true;
    // Makes `list` the network's list, with a new generation, on every node.
    void setExcludedIndividuals(std::shared_ptr<const BitVector> list);

    std::shared_ptr<const BitVector> excludedIndividuals_;
    std::vector<unsigned> enumerationChanged_;
};

}  // namespace tarnwick
