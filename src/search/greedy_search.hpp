#pragma once
// The search folder: the structure search and all the state it keeps (its
// strategies, candidate table, moves and restart networks).
//
// Searches over network structures. The greedy search repeatedly makes the
// best move its strategy (search_strategy.hpp) finds until no move improves
// the score, writing the path it takes to the search path file when one is
// open.

#include <memory>
#include <string>

#include "frame/output_file.hpp"

namespace tarnwick {

class Network;

class SearchNetworks {
public:
    virtual ~SearchNetworks() = default;
    virtual double search(Network&) { return 0.0; }
    virtual void openSearchPathFile(const std::string& fileName);

    // A line of the search path file, when one is open.
    void writePathLine(const std::string& line);
    void closeSearchPathFile();

    bool networkHadLoop = false;
    bool searchPathFileOpen = false;
    // The next search writes its start network to the path file even when
    // its score is not finite (the search task's own start network, so that
    // the file always starts with it); cleared by that search.
    bool writeStartLine = false;

protected:
    std::unique_ptr<OutputFile> searchPathFile;
};

class GreedySearch : public SearchNetworks {
public:
    double search(Network& network) override;
};

}  // namespace tarnwick
