/*
 * Builds a network from the options, hands it to the task context and reports on it. Option
 * handlers fill the task's fields, initialise() checks and completes the edge probabilities,
 * doTask() creates the network and attaches its constraints, and outputResults() prints what came
 * out. The steps must run in that order: doTask() copies the completed probability maps, and the
 * summary reads the network pointer and counts that doTask() sets. Names from the options are
 * turned into data numbers only in doTask(), where the data store is consulted.
 */
#include "tasks/input_network_task.hpp"

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "models/network_factory.hpp"
#include "network/network.hpp"
#include "network/io/igraph_reader.hpp"
#include "network/io/node_edge_list_reader.hpp"
#include "network/io/structure_file_reader.hpp"
#include "network/score_names.hpp"
#include "tasks/network_summary.hpp"
#include "tasks/option_registry.hpp"
#include "tasks/task_context.hpp"

namespace tarnwick {

namespace {

bool isProbability(double p) { return p >= 0 && p <= 1; }   // false for NaN too

// Reads "a b p" of a probability option: p for (a, b) and 1 - p for (b, a).
void readProbabilityOption(InputNetworkTask& task, OptionReader& reader, std::map<NamePair, double>& map) {
    // The values are taken in the order they stand on the command line. With "a b 0.7" the map
    // gets 0.7 for (a, b) and 0.3 for (b, a); a later option for either direction overwrites both
    // entries.
    std::string a = reader.nextStringValue();
    std::string b = reader.nextStringValue();
    double p = reader.nextDoubleValue();
    if (!isProbability(p)) fatalError("The edge probability must be set to between 0 and 1!");
    map[{a, b}] = p;
    map[{b, a}] = 1 - p;
    // Giving a probability selects the score that uses it. A score option read later replaces this
    // name again, and initialise() then stops the run unless that name is BICprob too.
    task.scoreTypeName = "BICprob";
}

// Every pair gets its reverse with the remaining probability, unless the
// reverse was given too, in which case the two may not add up to over 1.
void completeProbabilities(std::map<NamePair, double>& map, const char* sumMessage) {
    // Adding to a std::map leaves its iterators and references valid, so the loop may insert while
    // it runs. An added reverse that sorts later is visited as well: (A, B) at 0.7 adds (B, A) at
    // 0.3, which then finds (A, B) and passes the sum check.
    for (auto it = map.begin(); it != map.end(); ++it) {
        const auto& [pair, p] = *it;
        if (!isProbability(p)) fatalError("Edge probabilites must be set between 0 and 1!\n");
        auto reverse = map.find({pair.second, pair.first});
        if (reverse == map.end()) map.emplace(NamePair{pair.second, pair.first}, 1 - p);
        else if (p + reverse->second > 1)
            fatalError(cat(sumMessage, pair.first, " and ", pair.second, " sum to over 1!\n"));
    }
}

// An empty map prints nothing, so the heading does not appear alone. After completeProbabilities()
// both directions are in the map, and each gets its own line.
void printProbabilities(const char* heading, const std::map<NamePair, double>& map) {
    if (map.empty()) return;
    print(heading);
    for (const auto& [pair, p] : map) print(cat("  ", pair.first, " --> ", pair.second, ": ", p, "\n"));
}

}  // namespace

void InputNetworkTask::announce() {
    printTaskName();
    print("Loading network\n");
}

// Runs after the options are read, because only then is the final score name known. BICprob
// without any probabilities is accepted; probabilities with another score are not.
void InputNetworkTask::initialise() {
    if ((!edgeProbabilityOptions.empty() || !edgeTypeProbabilityOptions.empty()) && scoreTypeName != "BICprob")
        fatalError(cat("If edge probabilities are used then the network score must be set to \"BICprob\", but you have "
                       "set it to ",
                       scoreTypeName, "!\n"));
    // With any other score both maps are empty here, as the check above has stopped the run
    // otherwise.
    if (scoreTypeName != "BICprob") return;
    completeProbabilities(edgeProbabilityOptions, "Edge probabilities between ");
    completeProbabilities(edgeTypeProbabilityOptions, "Edge type probabilities between ");
}

void InputNetworkTask::doTask() {
    // The score is also kept in the context, where createNetworkFromData() takes it for a default
    // network.
    context->scoreCode = parseScoreType(scoreTypeName);

    // The white and black list files do not count as a source: they only restrict a network that a
    // file or the no-edge option defines.
    const bool anyFile = !networkFile.empty() || !structureFile.empty() || !igraphPrefix.empty();
    if (emptyNetwork && !networkFile.empty())
        fatalError("You may not specify a network to have no edges and set a network file!");
    // At most one of the three sources may be given. The first part catches the network file
    // together with either of the others, the second the structure file together with the igraph
    // prefix.
    if ((!emptyNetwork && !networkFile.empty() && (!structureFile.empty() || !igraphPrefix.empty())) ||
        (!structureFile.empty() && !igraphPrefix.empty()))
        fatalError("You may not specify two input network files for the same network!");
    if (!emptyNetwork && !anyFile) fatalError("You must specify an input network file or declare a no-edge network!");

    if (emptyNetwork) {
        // Every loaded variable, in a network of the kind and with the score
        // fix the options ask for.
        AllNodeData& store = context->allNodeData();
        // The emptiness test comes first because firstData() needs a variable to return.
        if (store.empty() || store.firstData().getNumberOfValues() == 0) fatalError("No data loaded to create a network!");
        createNetwork();
        for (const auto& [number, data] : store.all()) network->addNodeForData(number);
    }
    // The checks above leave at least one of the no-edge option and a file, so a network exists
    // before the white and black lists are read into it.
    if (anyFile) createOrFillNetwork(1);
    if (!whitelistFile.empty()) createOrFillNetwork(2);
    if (!blacklistFile.empty()) createOrFillNetwork(3);

    // Edge types are pairs of data input numbers, so the names are translated first. The set is
    // handed over even when it is empty.
    std::set<NodePair> notAllowed;
    for (const auto& [from, to] : blacklistEdgeTypes)
        notAllowed.insert({context->getDataInputNumber(from), context->getDataInputNumber(to)});
    network->setEdgeTypes(notAllowed);

    // Keyed by data input number, like the edge types above, whereas the probabilities of single
    // edges below are keyed by the number of each variable.
    for (const auto& [pair, p] : edgeTypeProbabilityOptions)
        network->constraints.edgeTypeProbabilities[{context->getDataInputNumber(pair.first),
                                        context->getDataInputNumber(pair.second)}] = p;
    const AllNodeData& store = context->allNodeData();
    for (const auto& [pair, p] : edgeProbabilityOptions) {
        // A name that is no node would give an edge that never occurs.
        for (const std::string* end : {&pair.first, &pair.second})
            if (store.findDataNumber(*end) == 0 || !network->hasNode(*end))
                fatalError(cat("The edge probability of ", pair.first, " --> ", pair.second,
                               " (option -input-network-prob-edge) names ", *end, ", which is not a node of the "
                               "network!"));
        // Neither number is 0 here: the loop above treats 0 as a name not found and stops the run.
        network->constraints.edgeProbabilities[{store.findDataNumber(pair.first), store.findDataNumber(pair.second)}] = p;
    }

    for (const std::string& node : noParentNodeNames) network->addNoParentNode(node);
    for (const std::string& node : noChildNodeNames) network->addNoChildNode(node);

    network->applyWhiteAndBlackLists();
    // Counted after the lists are applied, so that the summary describes the network as it stands
    // then.
    counts = network->countNodesAndEdges();
    // Set for every kind of network, though outputResults() prints it for a deal network only.
    network->imaginarySampleSize = imaginarySampleSize;
}

// Expects that the task has no network yet, which createOrFillNetwork() checks before calling.
// Adding it to the context stops the run when the task's name is already taken by another network.
void InputNetworkTask::createNetwork() {
    AllNodeData* store = &context->allNodeData();
    // Anything but "deal" gives a bnlearn network; the option handler lets only these two names
    // through.
    const NetworkKind kind = networkType == "deal" ? NetworkKind::Deal : NetworkKind::BNLearn;
    const ScoreType scoreType = parseScoreType(scoreTypeName);
    // A deal network takes no score fix, so a score fix name given with it is neither parsed nor
    // used.
    const ScoreFix scoreFix = kind == NetworkKind::Deal ? ScoreFix::None : parseScoreFix(scoreFixName);
    std::unique_ptr<Network> created = makeNetwork(kind, store, scoreType, scoreFix);
    // The plain pointer must be taken before the move, which leaves `created` empty. The context
    // owns the network from then on and the task only refers to it.
    network = created.get();
    context->addNetwork(name, std::move(created));
}

// Each call works on the same network: the first creates it if the no-edge branch of doTask() has
// not, and later calls add to it.
void InputNetworkTask::createOrFillNetwork(int mode) {
    if (!network) createNetwork();
    switch (mode) {
    case 1:
        // doTask() has made sure that only one source is set, so the order of these tests does not
        // hide a second file.
        if (!networkFile.empty()) readListFile(1);
        else if (!structureFile.empty()) readStructureFile();
        else readIgraphFiles();
        break;
    case 2: readListFile(2); break;
    case 3: readListFile(3); break;
    default: break;
    }
}

// Uses the mode numbers of createOrFillNetwork(). The three files go through one reader, and the
// role tells it what the listed edges mean. The network must exist, since it is dereferenced here.
void InputNetworkTask::readListFile(int mode) {
    switch (mode) {
    case 1: readNodeEdgeListFile(networkFile, ListFileRole::network, *network); break;
    case 2: readNodeEdgeListFile(whitelistFile, ListFileRole::whitelist, *network); break;
    case 3: readNodeEdgeListFile(blacklistFile, ListFileRole::blacklist, *network); break;
    default: break;
    }
}

void InputNetworkTask::readStructureFile() { readStructureStringFile(structureFile, *network); }

// The namespace must be spelled out: inside the class the plain name finds this member, which
// hides the free function and takes no arguments.
void InputNetworkTask::readIgraphFiles() { tarnwick::readIgraphFiles(igraphPrefix, *network); }

// Needs a finished doTask(), as it reads the network pointer and the counts without checking them.
void InputNetworkTask::outputResults() {
    if (!networkFile.empty()) print(cat("Network file: ", networkFile, "\n"));
    else if (!structureFile.empty()) print(cat("Network file in bnlearn format: ", structureFile, "\n"));
    else if (!igraphPrefix.empty())
        print(cat("Network files in igraph format: ", igraphPrefix, "-nodes.dat and ", igraphPrefix, "-edges.dat\n"));
    else print("Network set with no edges\n");

    if (!blacklistEdgeTypes.empty()) {
        print("Blacklist edge types:\n");
        for (const auto& [from, to] : blacklistEdgeTypes) print(cat("  ", from, " --> ", to, "\n"));
    }
    if (!noParentNodeNames.empty()) {
        print("Nodes with no parents: ");
        for (const std::string& node : noParentNodeNames) print(cat(node, "\n"));
    }
    if (!noChildNodeNames.empty()) {
        print("Nodes with no children: ");
        for (const std::string& node : noChildNodeNames) print(cat(node, "\n"));
    }

    print(cat("Network type: ", network->getNetworkType(), "\n"));
    if (network->kind() != NetworkKind::Deal) print(cat("Network score type: ", network->getScoreTypeName(), "\n"));
    if (network->scoreFix != ScoreFix::None) print(cat("Network score fix: ", network->getScoreFixName(), "\n"));
    // These maps hold the completed values, so a reverse direction the user did not type is listed
    // too.
    if (scoreTypeName == "BICprob") {
        printProbabilities("Probability of edge types:\n", edgeTypeProbabilityOptions);
        printProbabilities("Probability of edges:\n", edgeProbabilityOptions);
    }
    if (!blacklistFile.empty()) print(cat("Blacklist network file: ", blacklistFile, "\n"));
    if (!whitelistFile.empty()) print(cat("Whitelist network file: ", whitelistFile, "\n"));

    printNodeAndEdgeCounts(counts);
    print(cat("Network Structure: ", network->getStructureString(300), "\n"));
    if (network->hasLoop()) print("The network contains a loop!\n");
    if (network->kind() == NetworkKind::Deal) print(cat("Imaginary sample size: ", network->imaginarySampleSize, "\n"));
    // The return skips the data counts for a network that has nodes without data. A summary line
    // added below this block would be skipped with them.
    if (!network->noDataNodes.empty()) {
        print("The network has nodes with no data\n");
        return;
    }
    printDataAtEachNode(*network);
}

// The task type is registered first because its number ties every further option to this class.
void InputNetworkTask::registerOptions(OptionRegistry& registry) {
    using T = InputNetworkTask;
    size_t type = registry.addTaskType("-input-network", [] { return std::make_unique<T>(); });
    registry.addName<T>(type, "-input-network-name");
    // The name is checked as it is read, so createNetwork() can rely on one of two values.
    registry.add<T>(type, "-input-network-type", [](T& t, OptionReader& r) {
        t.networkType = r.nextStringValue();
        if (t.networkType != "deal" && t.networkType != "bnlearn")
            fatalError("Network type must be set to \"deal\" or \"bnlearn\"!");
    });
    // This option and the next set the same field, so the later one on the command line wins.
    registry.addString<T>(type, "-input-network-file", &T::networkFile);
    registry.addString<T>(type, "-input-network-file1", &T::networkFile);
    registry.addString<T>(type, "-input-network-file2", &T::structureFile);
    registry.addString<T>(type, "-input-network-igraph-file-prefix", &T::igraphPrefix);
    registry.addFlag<T>(type, "-input-network-empty", &T::emptyNetwork);
    registry.addFlag<T>(type, "-input-network-using-imputed-data", &T::usingImputedData);
    registry.addString<T>(type, "-input-network-whitelist-file", &T::whitelistFile);
    registry.addString<T>(type, "-input-network-blacklist-file", &T::blacklistFile);
    registry.addPositive<T>(type, "-input-network-imaginary-sample-size", &T::imaginarySampleSize);
    registry.addString<T>(type, "-input-network-score", &T::scoreTypeName);
    registry.addString<T>(type, "-input-network-score-fix", &T::scoreFixName);
    // The option may be repeated, each use adding one node; a name given twice is kept once.
    registry.add<T>(type, "-input-network-no-parents-node",
                    [](T& t, OptionReader& r) { t.noParentNodeNames.insert(r.nextStringValue()); });
    registry.add<T>(type, "-input-network-no-children-node",
                    [](T& t, OptionReader& r) { t.noChildNodeNames.insert(r.nextStringValue()); });
    registry.add<T>(type, "-input-network-blacklist-edge-type", [](T& t, OptionReader& r) {
        // The first value is where the edge type starts and the second where it ends, so the order
        // given matters.
        std::string from = r.nextStringValue();
        t.blacklistEdgeTypes.insert({from, r.nextStringValue()});
    });
    // Both probability options go through the same reader and therefore also switch the score to
    // BICprob.
    registry.add<T>(type, "-input-network-prob-edge",
                    [](T& t, OptionReader& r) { readProbabilityOption(t, r, t.edgeProbabilityOptions); });
    registry.add<T>(type, "-input-network-prob-edge-type",
                    [](T& t, OptionReader& r) { readProbabilityOption(t, r, t.edgeTypeProbabilityOptions); });
}

}  // namespace tarnwick
