#pragma once

#include <cstdint>
#include <vector>

#include <pugixml.hpp>

#include "engine/load/Elements.h"

namespace GenApi {
namespace Impl {

class Node;

// An element of a node definition, named once while the document is read.
struct NamedElement {
    pugi::xml_node xml;
    const char* text;
    El id;
};

// A node together with the elements it is linked from: its own, and for the entries of a
// StructReg, first those of the StructReg, named once for all of its entries.
struct NodeRecord {
    Node* node;
    pugi::xml_node own;
    // When the own elements were already named while reading: [first, last) of the elements.
    bool named = false;
    uint32_t first = 0, last = 0;
    // The StructReg's elements, [sharedFirst, sharedLast) of the elements.
    uint32_t sharedFirst = 0, sharedLast = 0;
};

// What reading the document leaves for linking: the nodes in the order of the description,
// and the elements they are linked from.
struct NodeRecords {
    std::vector<NodeRecord> nodes;
    std::vector<NamedElement> elements;
};

}  // namespace Impl
}  // namespace GenApi
