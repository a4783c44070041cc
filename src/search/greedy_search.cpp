/*
 * Climbs from the network's present structure, alternating between listing candidate moves and
 * making the best one until none is accepted. The strategy updates the score by reference, so each
 * path line pairs a structure with the score reached there.
 */
#include "search/greedy_search.hpp"

#include <cmath>

#include "frame/text.hpp"
#include "models/search_scoring.hpp"
#include "network/network.hpp"
#include "search/path_structure.hpp"
#include "search/search_strategy.hpp"

namespace tarnwick {

void SearchNetworks::openSearchPathFile(const std::string& fileName) {
    searchPathFile = std::make_unique<OutputFile>(fileName);
    searchPathFile->write("logLike Model\n");
    searchPathFileOpen = true;
}

void SearchNetworks::writePathLine(const std::string& line) {
    if (!searchPathFileOpen) return;
    searchPathFile->write(line);
    searchPathFile->write("\n");
}

void SearchNetworks::closeSearchPathFile() {
    if (!searchPathFileOpen) return;
    searchPathFile->close();
    searchPathFile.reset();
    searchPathFileOpen = false;
}

double GreedySearch::search(Network& network) {
    // A start network with a loop returns 0 before any scoring is set up; networkHadLoop tells
    // this from a real score of 0.
    if (network.hasLoop()) {
        networkHadLoop = true;
        return 0;
    }
    SearchScoring& scoring = searchScoringOf(network);
    scoring.prepareForSearch();
    scoring.beginSearch();
    double score = scoring.calculateSearchScore();
    std::unique_ptr<SearchStrategy> strategy = makeSearchStrategy(network);
    strategy->start();
    // Copied and cleared at once, so the exception for a score that is not finite covers this
    // search's first line only.
    bool start = writeStartLine;
    writeStartLine = false;
    PathStructure structure;
    do {
        if (searchPathFileOpen && (std::isfinite(score) || start))
            writePathLine(cat(score, " ", structure.of(network)));
        start = false;
        strategy->findCandidateMoves();
    } while (strategy->makeBestMove(score));
    scoring.endSearch();
    return score;
}

}  // namespace tarnwick
