/*
 * Selects the scoring by kind(), which must match the network's real class because the casts are
 * unchecked.
 */
#include "models/search_scoring.hpp"

#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/network_deal.hpp"

namespace tarnwick {

SearchScoring& searchScoringOf(Network& network) {
    if (network.kind() == NetworkKind::Deal) return static_cast<NetworkDeal&>(network);
    return static_cast<NetworkBNLearn&>(network);
}

}  // namespace tarnwick
