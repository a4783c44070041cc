/*
 * Turns a network kind into a concrete network, handed to the caller as an owning base pointer.
 */
#include "models/network_factory.hpp"

#include "models/bnlearn/network_bnlearn.hpp"
#include "models/deal/network_deal.hpp"

namespace tarnwick {

std::unique_ptr<Network> makeNetwork(NetworkKind kind, AllNodeData* store, ScoreType scoreType, ScoreFix scoreFix) {
    if (kind == NetworkKind::Deal) return std::make_unique<NetworkDeal>(store, scoreType);
    // Every kind other than Deal ends here.
    return std::make_unique<NetworkBNLearn>(store, scoreType, scoreFix);
}

// The blanket is a bnlearn network even when the source is a deal one.
std::unique_ptr<Network> makeMarkovBlanketNetwork(Network& network, const std::string& nodeName) {
    auto blanket = makeNetwork(NetworkKind::BNLearn, network.allNodeData, network.scoreType, network.scoreFix);
    network.fillMarkovBlanket(*blanket, nodeName);
    return blanket;
}

}  // namespace tarnwick
