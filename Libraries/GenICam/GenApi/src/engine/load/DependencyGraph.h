#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/Node.h"

namespace GenApi {
namespace Impl {

// Who must be invalidated and told when a node changes, and what may be cached: the arrays
// behind every node's lists (see Node::SetLists and Node::SetDependencies), built once every
// node is linked.
struct DependencyGraph {
    static constexpr uint32_t kNone = ~0u;

    // The pInvalidator and pSelected nodes as pairs of owner id and node, in the order read,
    // until the graph is built.
    using Listed = std::pair<uint32_t, Node*>;
    std::vector<Listed> listedInvalidators, listedSelected;
    // Each node's pInvalidator and pSelected nodes, dependents and selecting nodes, node by node.
    std::vector<Node*> invalidators, selected, dependents, selecting;
    // For each register that shares its constant address and port with others, the next of them
    // by id, the last leading back to the first; empty when no register shares an address.
    std::vector<uint32_t> sharingNext;
    // The nodes with a polling time.
    std::vector<Node*> polled;
};

// Builds the graph from the links every node reports: gives each node its lists and its
// caching flags, and lets registers at one address share their writes. A cycle among value
// references is a load error naming it.
void BuildDependencyGraph(const std::vector<NodePtr>& nodes, DependencyGraph& graph);

}  // namespace Impl
}  // namespace GenApi
