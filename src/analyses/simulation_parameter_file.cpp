/*
 * Adds to a network the nodes, edges, levels and distributions described in a text file, so that
 * individuals can be drawn from it. The file is read once into a string and cut into words and
 * lines, and five passes each scan one of these two lists from the start. Later passes lean on
 * earlier ones: edges need the nodes, and a distribution is stored under an index that depends on
 * the parents and their current levels. Results go straight into the network and its store, and
 * input that breaks the expected layout ends in a fatal error.
 */
#include "analyses/simulation_parameter_file.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "data/all_node_data.hpp"
#include "frame/fatal_error.hpp"
#include "frame/output.hpp"
#include "frame/text.hpp"
#include "network/network.hpp"

namespace tarnwick {

namespace {

// Spelled out so that the result does not depend on the locale and is defined for negative char
// values, which std::isspace does not accept.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// substr shortens the count to what is there, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The node name of a heading line "<heading><name>", or empty.
std::string_view nameAfterHeading(std::string_view line, std::string_view plain, std::string_view snp) {
    // The heading has to start in the first column. A heading with nothing after it also gives an
    // empty name, and callers skip such a line.
    if (startsWith(line, plain)) return line.substr(plain.size());
    if (startsWith(line, snp)) return line.substr(snp.size());
    return {};
}

bool endsWithColon(std::string_view token) { return !token.empty() && token.back() == ':'; }

// Drops the last character whatever it is, so callers test endsWithColon first.
std::string_view withoutColon(std::string_view token) { return token.substr(0, token.size() - 1); }

// The pieces of a text between separators, empty pieces dropped.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // With ':' the text "2::5:" gives "2" and "5". A start equal to the size yields an empty
    // piece, which is dropped, and the next step ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// A line cut at every ": ", each part trimmed of spaces and tabs, empty
// parts dropped: a level line "  a: 0.25" gives two parts.
size_t countColonParts(std::string_view line, std::string_view& first) {
    // The cut needs the space after the colon, so "a:b: 0.5" still has two parts, "a:b" and "0.5".
    // `first` is left untouched when the line has no part.
    size_t parts = 0, start = 0;
    while (start <= line.size()) {
        size_t end = line.find(": ", start);
        if (end == std::string_view::npos) end = line.size();
        std::string_view part = line.substr(start, end - start);
        while (!part.empty() && (part.front() == ' ' || part.front() == '\t')) part.remove_prefix(1);
        while (!part.empty() && (part.back() == ' ' || part.back() == '\t')) part.remove_suffix(1);
        if (!part.empty()) {
            if (parts == 0) first = part;
            ++parts;
        }
        start = end + 2;
    }
    return parts;
}

// A number of a regression: decimal, or inf and nan as a fit that failed
// writes them.
bool parseParameterNumber(std::string_view token, double& value) {
    if (parseWholeNumber(token, value)) return true;
    // from_chars accepts inf and nan. Comparing r.ptr with the token's end demands that the whole
    // token is used, so "0.5x" is refused rather than read as 0.5.
    double v = 0;
    auto r = std::from_chars(token.data(), token.data() + token.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != token.data() + token.size()) return false;
    value = v;
    return true;
}

std::string readWholeFile(const std::string& fileName) {
    std::error_code error;
    std::ifstream in;
    // Opening a directory as a file succeeds on some platforms, hence the test. The error_code
    // form does not throw, and if the test itself fails, open decides.
    if (!std::filesystem::is_directory(fileName, error)) in.open(fileName, std::ios::binary);
    if (!in.is_open()) fatalError(cat("Cannot read parameter file: ", fileName, "!\n"));
    std::string text;
    // The last, short read sets the fail state but still delivers bytes, so the loop also goes on
    // while gcount is above 0.
    char buffer[1 << 16];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) text.append(buffer, static_cast<size_t>(in.gcount()));
    // Tells a read error from the normal end of the file, so that a text cut short is not parsed
    // as if it were complete.
    if (in.bad()) fatalError(cat("Cannot read parameter file: ", fileName, "!\n"));
    return text;
}

// tokens_ and lines_ are views into text_, so text_ must stay unchanged while the reader lives,
// and the views of a copied reader would still point into the original's text.
class ParameterFileReader {
public:
    // The network must already have its store, which is dereferenced here. text_ is filled before
    // the body runs, so splitText can cut it.
    ParameterFileReader(const std::string& fileName, Network& network, unsigned dataInputNumber)
        : network_(network), store_(*network.allNodeData), dataInputNumber_(dataInputNumber),
          text_(readWholeFile(fileName)) {
        splitText();
    }

    // The order matters. Nodes come first because a child may be described before its parent.
    // Levels follow the edges because readLevels skips more lines for a node with parents.
    // Distributions come last because they look up level codes and parent levels.
    void read() {
        readNodes();
        readDiscreteParentEdges();
        readContinuousParentEdges();
        readLevels();
        readDistributions();
    }

private:
    void splitText() {
        std::string_view text(text_);
        for (size_t i = 0; i < text.size();) {
            while (i < text.size() && isSpace(text[i])) ++i;
            size_t start = i;
            while (i < text.size() && !isSpace(text[i])) ++i;
            if (i > start) tokens_.push_back(text.substr(start, i - start));
        }
        // A last line without a line end is kept, and a final line end adds no empty line.
        // Removing '\r' keeps it out of names that end a heading line.
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            start = end + 1;
        }
    }

    [[noreturn]] void layoutError(std::string_view nodeName) {
        printError(cat("Problem with node ", nodeName, " and setting parameters.\n"));
        fatalError("Problem parsing parameter file for simulating data!");
    }

    [[noreturn]] void discreteError(std::string_view nodeName, std::string_view detail = {}) {
        fatalError(cat("Problem with node ", nodeName, " when parsing parameter file for simulating data!", detail));
    }

    // The node of a name the file declared.
    Node& nodeNamed(std::string_view name) {
        // Number 0 means that the store does not know the name. A variable without a node in this
        // network is refused in the same way.
        unsigned number = store_.findDataNumber(std::string(name));
        Node* node = number == 0 ? nullptr : network_.findNode(number);
        if (!node) layoutError(name);
        return *node;
    }

    // Pass 1: "CONTINUOUS [SNP] NODE: <name>" and "DISCRETE [SNP] NODE: <name>".
    void readNodes() {
        const size_t n = tokens_.size();
        for (size_t i = 0; i < n; ++i) {
            const bool discrete = tokens_[i] == "DISCRETE";
            if (!discrete && tokens_[i] != "CONTINUOUS") continue;
            // In "CONTINUOUS SNP NODE: x" j moves past SNP to "NODE:", and the name is the word
            // after it. Other uses, such as "DISCRETE PARENTS:", fail the "NODE:" test and are
            // passed over.
            size_t j = i + 1;
            const bool snp = j < n && tokens_[j] == "SNP";
            if (snp) ++j;
            if (j + 1 >= n || tokens_[j] != "NODE:") continue;
            addVariable(std::string(tokens_[j + 1]), discrete, snp);
            // Continues after the name, so that a node named "DISCRETE" is not taken for the start
            // of a heading.
            i = j + 1;
        }
    }

    void addVariable(const std::string& name, bool discrete, bool snp) {
        std::unique_ptr<Data> data;
        if (discrete) data = std::make_unique<DiscreteData>(name, dataInputNumber_);
        else data = std::make_unique<CtsData>(name, dataInputNumber_);
        // Set before the variable is handed to the store, which has to hold it before a node can
        // be made for its number.
        data->isSnp = snp;
        store_.addData(std::move(data));
        unsigned number = store_.getDataNumber(name);
        network_.addNodeForData(number);
        network_.getNode(number)->displayName = name;
    }

    // Pass 2: "<name> DISCRETE PARENTS: <parent>:<parent>...".
    void readDiscreteParentEdges() {
        // Looks at four words at a time: "b DISCRETE PARENTS: a:c" adds the edges from a to b and
        // from c to b.
        for (size_t i = 0; i + 3 < tokens_.size(); ++i) {
            if (tokens_[i + 1] != "DISCRETE" || tokens_[i + 2] != "PARENTS:") continue;
            Node& child = nodeNamed(tokens_[i]);
            // Remembered for pass 5, where these nodes have a label of parent levels before each
            // configuration.
            nodesWithDiscreteParents_.insert(std::string(tokens_[i]));
            for (std::string_view parent : splitOn(tokens_[i + 3], ':'))
                network_.addEdge(store_.getDataNumber(std::string(parent)), child.nodeId);
            i += 3;
        }
    }

    // Pass 3, by lines: the continuous parents named on the first
    // "Coefficients:" line after a continuous node's heading.
    void readContinuousParentEdges() {
        for (size_t k = 0; k < lines_.size(); ++k) {
            const std::string_view name = nameAfterHeading(lines_[k], "CONTINUOUS NODE: ", "CONTINUOUS SNP NODE: ");
            if (name.empty()) continue;
            Node& child = nodeNamed(name);
            size_t c = k + 1;
            std::vector<std::string_view> words;
            for (; c < lines_.size(); ++c) {
                words = splitOn(lines_[c], ' ');
                if (!words.empty() && words.front() == "Coefficients:") break;
            }
            if (c == lines_.size()) fatalError(cat("Coefficients not found for continuous node ", name, "!"));
            // Words ending in a colon are parent names and the others are their values:
            // "Coefficients: x: 0.5 y: 2" adds edges from x and y. The values are left for pass 5.
            for (size_t w = 1; w < words.size(); ++w)
                if (endsWithColon(words[w]))
                    network_.addEdge(store_.getDataNumber(std::string(withoutColon(words[w]))), child.nodeId);
        }
    }

    // Pass 4, by lines: the level lines "<level>: <probability>" after a
    // discrete node's heading (and, with parents, its parents line and first
    // configuration label) give the node's levels in order.
    void readLevels() {
        for (size_t k = 0; k < lines_.size(); ++k) {
            const std::string_view name = nameAfterHeading(lines_[k], "DISCRETE NODE: ", "DISCRETE SNP NODE: ");
            if (name.empty()) continue;
            Node& node = nodeNamed(name);
            unsigned count = 0;
            for (size_t l = k + 1 + (node.parents.empty() ? 0 : 2); l < lines_.size(); ++l) {
                std::string_view level;
                if (countColonParts(lines_[l], level) != 2) break;
                // Called for its effect on the variable: levels get their codes in the order of
                // these lines, and pass 5 finds them by name.
                node.getLevelCode(std::string(level));
                ++count;
            }
            levelCounts_[std::string(name)] = count;
        }
    }

    // Pass 5: the distribution of every node for each configuration of its
    // discrete parents.
    void readDistributions() {
        const size_t n = tokens_.size();
        // i is handed by reference to the readers below, each of which leaves it just after the
        // last word it used.
        size_t i = 0;
        while (i < n) {
            if (tokens_[i] != "NODE:") {
                ++i;
                continue;
            }
            if (i + 1 >= n) layoutError("");
            const std::string name(tokens_[i + 1]);
            i += 2;
            Node& node = nodeNamed(name);
            const bool labelled = nodesWithDiscreteParents_.count(name) != 0;
            if (labelled) {
                if (i + 2 >= n || tokens_[i] != "DISCRETE" || tokens_[i + 1] != "PARENTS:") layoutError(name);
                i += 3;
            }
            // Kept in the order node.parents yields them, because the levels in a label are
            // matched to parents by position.
            std::vector<Node*> discreteParents;
            for (auto& [id, parent] : node.parents)
                if (parent->getTypeCode() == "d") discreteParents.push_back(parent);
            std::set<unsigned> configurations;
            for (bool first = true;; first = false) {
                const bool blockEnds = i >= n || tokens_[i] == "DISCRETE" || tokens_[i] == "CONTINUOUS";
                // A word that opens the next heading ends the block. A node without labels still
                // goes on in its first round, so that the readers below report an empty block.
                if (blockEnds && (labelled || !first)) break;
                // Without labels there is a single configuration, so words left over after it are
                // a layout error.
                if (!labelled && !first) layoutError(name);
                if (labelled) setParentLevels(node, name, discreteParents, tokens_[i++]);
                if (node.isDiscrete) configurations.insert(readDiscreteConfiguration(node, name, i));
                else readContinuousConfiguration(node, name, i);
            }
            if (node.isDiscrete) checkEveryParentConfiguration(node, name, configurations);
        }
    }

    void setParentLevels(Node& node, const std::string& name, const std::vector<Node*>& discreteParents,
                         std::string_view label) {
        if (label == "NODE:") layoutError(name);
        std::vector<std::string_view> levels = splitOn(label, ':');
        if (levels.size() != discreteParents.size())
            fatalError(cat("Number of discrete parent levels do not match the number of discrete parents for node ",
                           node.getDisplayName(), "!"));
        // The levels are set on the parent nodes themselves. The configuration index used by the
        // two readers is worked out from that state, so this has to run just before each of them.
        for (size_t k = 0; k < levels.size(); ++k) discreteParents[k]->setLevelByName(std::string(levels[k]));
    }

    // Reads "<level>: <probability>" for every level; stores the cumulative
    // probabilities of levels 1 .. r-1 for the parent configuration the
    // parents are set to, and returns that configuration.
    unsigned readDiscreteConfiguration(Node& node, const std::string& name, size_t& i) {
        // A name without an entry gives 0 here, which the next line reports.
        const unsigned levels = levelCounts_[name];
        if (levels == 0) discreteError(name, "\n The node has no levels.");
        const DiscreteData& data = *node.getDiscreteData();
        // Level codes start at 1, so slot 0 stays unused.
        std::vector<double> probabilities(levels + 1, 0.0);
        std::vector<bool> given(levels + 1, false);
        for (unsigned k = 0; k < levels; ++k, i += 2) {
            if (i + 1 >= tokens_.size() || !endsWithColon(tokens_[i])) discreteError(name);
            const std::string_view levelName = withoutColon(tokens_[i]);
            const unsigned code = data.findLevelCode(levelName);
            // Levels may come in another order than in pass 4. Since repeats and codes out of
            // range are refused, reading `levels` entries means that each level was given once.
            if (code == 0 || code > levels || given[code]) discreteError(name);
            double p = 0;
            if (!parseWholeNumber(tokens_[i + 1], p) || !(p >= 0))
                discreteError(name, cat("\n The probability of level ", levelName, " is ", tokens_[i + 1],
                                        "; probabilities must be numbers of at least 0."));
            probabilities[code] = p;
            given[code] = true;
        }
        double sum = 0;
        for (unsigned code = 1; code <= levels; ++code) sum += probabilities[code];
        // Probabilities that are all 0 become equal: two levels get 1 and 1, and the division by 2
        // below makes them 0.5 each.
        if (sum == 0) {
            for (unsigned code = 1; code <= levels; ++code) probabilities[code] = 1;
            sum = levels;
        }
        // The values may be given as weights: 1 and 3 are stored as 0.25 and 0.75.
        if (sum != 1)
            for (unsigned code = 1; code <= levels; ++code) probabilities[code] /= sum;
        std::map<unsigned, double> cumulative;
        double running = 0;
        // With 0.2, 0.3 and 0.5 this stores 0.2 for code 1 and 0.5 for code 2. The last level
        // takes the rest and has no entry, so a node with one level gets an empty map.
        for (unsigned code = 1; code < levels; ++code) {
            running += probabilities[code];
            cumulative[code] = running;
        }
        const unsigned parentConfiguration = node.parentConfigurationIndex();
        node.setCumulativeProbabilities(parentConfiguration, cumulative);
        return parentConfiguration;
    }

    double readRegressionNumber(const std::string& name, size_t& i) {
        if (i >= tokens_.size()) fatalError(cat("Problem setting the parameters for continuous node ", name, "!"));
        double value = 0;
        if (!parseParameterNumber(tokens_[i], value)) layoutError(name);
        ++i;
        return value;
    }

    // Reads tokens until the intercept, the coefficients and the variance of
    // one configuration are all known; other tokens (the factor level, the
    // mean) are passed over.
    void readContinuousConfiguration(Node& node, const std::string& name, size_t& i) {
        auto record = std::make_unique<RegressionParameters>();
        bool haveIntercept = false, haveCoefficients = false, haveVariance = false;
        while (!(haveIntercept && haveCoefficients && haveVariance)) {
            if (i >= tokens_.size()) fatalError(cat("Problem setting the parameters for continuous node ", name, "!"));
            const std::string_view token = tokens_[i++];
            // Reaching the next heading here means that one of the three values was absent from
            // this configuration.
            if (token == "NODE:") layoutError(name);
            if (token == "Intercept:") {
                record->intercept = readRegressionNumber(name, i);
                haveIntercept = true;
            } else if (token == "Variance:") {
                // Kept for the message below, because readRegressionNumber moves i past the
                // number.
                const std::string_view text = i < tokens_.size() ? tokens_[i] : std::string_view();
                record->variance = readRegressionNumber(name, i);
                // A nan variance is not below 0, so it passes, and its standard deviation is nan
                // too.
                if (record->variance < 0)
                    fatalError(cat("Problem setting the parameters for continuous node ", name, "!\n The variance ",
                                   text, " is negative."));
                record->standardDeviation = std::sqrt(record->variance);
                haveVariance = true;
            } else if (token == "Coefficients:") {
                // The list may be empty: "Coefficients:" followed at once by "Variance:" counts as
                // read. Stopping at these two words leaves them to the outer loop.
                while (i < tokens_.size() && tokens_[i] != "Variance:" && tokens_[i] != "Mean:") {
                    if (tokens_[i] == "NODE:" || !endsWithColon(tokens_[i])) layoutError(name);
                    const unsigned parent = store_.getDataNumber(std::string(withoutColon(tokens_[i])));
                    ++i;
                    record->coefficients[parent] = readRegressionNumber(name, i);
                }
                haveCoefficients = true;
            }
        }
        // The record is filed under the index for the parent levels set from the label, and the
        // node takes ownership of it.
        node.setParameters(node.configurationIndex(), std::move(record));
    }

    void checkEveryParentConfiguration(Node& node, const std::string& name, const std::set<unsigned>& seen) {
        // Indices run from 1 with parents and are 0 without. For parents with 2 and 3 levels, 6
        // are expected; six distinct values with smallest 1 and largest 6 leave no gap.
        unsigned expected = 1;
        if (!node.parents.empty())
            for (auto& [id, parent] : node.parents) expected *= parent->getNumberOfLevels();
        const bool complete = node.parents.empty() ? seen.count(0) != 0
                                                   : seen.size() == expected && *seen.begin() == 1 &&
                                                         *seen.rbegin() == expected;
        if (!complete) discreteError(name, "\n Probabilities are missing for a configuration of its parents.");
    }

    Network& network_;
    AllNodeData& store_;
    unsigned dataInputNumber_;
    std::string text_;
    // Words without their white space, so line ends are lost here; passes 3 and 4 need them and
    // use lines_.
    std::vector<std::string_view> tokens_;
    std::vector<std::string_view> lines_;
    // Number of level lines pass 4 found under each discrete node's heading, which may be 0.
    std::map<std::string, unsigned> levelCounts_;
    // Names seen before "DISCRETE PARENTS:" in pass 2. A node whose parents are all continuous is
    // not among them.
    std::set<std::string> nodesWithDiscreteParents_;
};

}  // namespace

// The reader and its views last for this one call; names are handed on as strings of their own.
void readSimulationParameterFile(const std::string& fileName, Network& network, unsigned dataInputNumber) {
    ParameterFileReader(fileName, network, dataInputNumber).read();
}

}  // namespace tarnwick
