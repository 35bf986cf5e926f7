#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "engine/Node.h"
#include "engine/load/Elements.h"
#include "engine/load/NodeRecords.h"

namespace GenApi {
namespace Impl {

class NodeMap;
class PortNode;

// Links the nodes read from a description: each node reads its elements through the linker,
// which turns texts into values, resolves references to nodes and reports flaws naming the
// node and the element; formulas are compiled once every node has read its elements.
class Linker {
public:
    Linker(NodeMap& map, bool suppressStrings) : m_map(map), m_suppressStrings(suppressStrings) {}

    // Every node reads its elements and checks them; then formulas are bound.
    void LinkAll(const NodeRecords& records);

    NodeMap& Map() { return m_map; }
    // The element being read, named once by the loader.
    El Current() const { return m_current; }
    // The loader reads each element's text while it names it, when pugi's nodes are at hand.
    void SetCurrent(El element, const char* text = nullptr) {
        m_current = element;
        m_currentText = text;
    }
    bool SuppressStrings() const { return m_suppressStrings; }

    // The node named by the element's text; a load error when there is none.
    Node* Resolve(const Node* owner, const pugi::xml_node& element);
    Node* ResolveName(const Node* owner, const char* element, std::string_view name);
    // A node defined inline inside another element (an address formula of a register).
    void AddInline(const pugi::xml_node& element, Node* node) { m_inline[element.internal_object()] = node; }
    Node* Inline(const pugi::xml_node& element) const;
    // The node as a port, or null; registers name few ports, so the last answer is kept.
    PortNode* AsPort(Node* node);

    // The element's text, kept alive with the node map's document.
    const char* Text(const pugi::xml_node& element);
    // The element's text without surrounding blanks.
    std::string_view Trimmed(const pugi::xml_node& element);

    int64_t ParseInt(const Node* owner, const pugi::xml_node& element);
    double ParseFloat(const Node* owner, const pugi::xml_node& element);
    // Yes/No and enumerated elements are optional: an empty one counts as absent (the node
    // keeps what it has, given as fallback) and is logged as a warning.
    bool ParseYesNo(const Node* owner, const pugi::xml_node& element, bool fallback);
    EAccessMode ParseAccessMode(const Node* owner, const pugi::xml_node& element, EAccessMode fallback);
    EVisibility ParseVisibility(const Node* owner, const pugi::xml_node& element, EVisibility fallback);
    ERepresentation ParseRepresentation(const Node* owner, const pugi::xml_node& element,
                                        ERepresentation fallback);
    EEndianess ParseEndianess(const Node* owner, const pugi::xml_node& element, EEndianess fallback);
    ESign ParseSign(const Node* owner, const pugi::xml_node& element, ESign fallback);
    ECachingMode ParseCachingMode(const Node* owner, const pugi::xml_node& element, ECachingMode fallback);
    EDisplayNotation ParseDisplayNotation(const Node* owner, const pugi::xml_node& element,
                                          EDisplayNotation fallback);
    ESlope ParseSlope(const Node* owner, const pugi::xml_node& element, ESlope fallback);

    // A constant element (Value, Min ...) or a reference element (pValue, pMin ...) into one
    // property; floatMode reads constants as floating point numbers.
    void ReadNumber(NumberRef& number, const Node* owner, const pugi::xml_node& element, bool floatMode);

    [[noreturn]] void Fail(const Node* owner, const char* element, const std::string& message);
    // A flaw of the description that loading gets over: logged as a warning naming the node.
    void Warn(const Node* owner, const char* element, const std::string& message);

private:
    // The index of the element's text among names; -1 for an empty element.
    int Choose(const Node* owner, const pugi::xml_node& element, const std::string_view* names, int count);

    NodeMap& m_map;
    bool m_suppressStrings;
    El m_current = El::Unknown;
    const char* m_currentText = nullptr;
    Node* m_lastPortNode = nullptr;
    PortNode* m_lastPort = nullptr;
    std::unordered_map<const void*, Node*> m_inline;
};

}  // namespace Impl
}  // namespace GenApi
