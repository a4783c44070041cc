// The Markov blanket of a node as a network of its own: the node, its
// parents, its children and its children's other parents, joined by the
// edges into the node and into its children.

#include "data/all_node_data.hpp"
#include "network/network.hpp"

namespace tarnwick {

void Network::fillMarkovBlanket(Network& blanket, const std::string& nodeName) {
    const unsigned id = allNodeData->getDataNumber(nodeName);
    Node* node = getNode(id);
    blanket.addNode(nodeName);
    Node* target = blanket.getNode(id);

    for (const auto& [pid, parent] : node->parents) {
        blanket.addNode(parent->name);
        blanket.addParentWithFactor(*target, *blanket.getNode(pid));
    }

    std::vector<Node*> children;
    for (const auto& [cid, child] : nodes)
        if (child->parents.count(id)) {
            blanket.addNode(child->name);
            children.push_back(child.get());
        }

    for (Node* child : children) {
        Node* blanketChild = blanket.getNode(child->nodeId);
        for (const auto& [qid, spouse] : child->parents) {
            if (!blanket.findNode(qid)) blanket.addNode(spouse->name);
            blanket.addParentWithFactor(*blanketChild, *blanket.getNode(qid));
        }
    }
}

}  // namespace tarnwick
