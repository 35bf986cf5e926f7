#pragma once

#include <pugixml.hpp>

#include "engine/load/NodeRecords.h"

namespace GenApi {
namespace Impl {

class Linker;
class NodeMap;

// Reads the document into node records: a node of its kind for every definition (those inside
// Groups too), the entries of enumerations and StructRegs, and the formulas written inline in
// a register's elements; each node's elements are named once on the way. The nodes are added
// to the map, not yet linked.
NodeRecords ReadNodes(NodeMap& map, Linker& linker, const pugi::xml_node& root);

}  // namespace Impl
}  // namespace GenApi
