/*
 * Picks the search strategy from the network's kind; the cast to NetworkBNLearn rests on kind()
 * answering BNLearn for that class alone.
 */
#include "search/search_strategy.hpp"

#include "models/bnlearn/network_bnlearn.hpp"
#include "search/full_rescoring_strategy.hpp"
#include "search/incremental_strategy.hpp"

namespace tarnwick {

std::unique_ptr<SearchStrategy> makeSearchStrategy(Network& network) {
    if (network.kind() == NetworkKind::BNLearn)
        return std::make_unique<IncrementalStrategy>(static_cast<NetworkBNLearn&>(network));
    return std::make_unique<FullRescoringStrategy>(network);
}

}  // namespace tarnwick
