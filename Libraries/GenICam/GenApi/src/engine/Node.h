#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "GenApi/INode.h"
#include "GenApi/ISelector.h"
#include "GenApi/IValue.h"
#include "GenApi/NodeCallback.h"
#include "engine/Errors.h"

namespace GenApi {
namespace Impl {

class NodeMap;
class Node;
class Linker;

// An element that the description gives either as a constant (Value, Min, Address ...) or as a
// reference to another node (pValue, pMin, pAddress ...). Evaluation has one path for both.
struct NumberRef {
    enum Kind : uint8_t { Unset, Constant, Reference };
    Kind kind = Unset;
    int64_t intValue = 0;
    double floatValue = 0.0;
    Node* node = nullptr;

    bool IsSet() const { return kind != Unset; }
    bool IsReference() const { return kind == Reference; }
    void SetConstant(int64_t value) {
        kind = Constant;
        intValue = value;
        floatValue = static_cast<double>(value);
    }
    void SetConstant(double value);
    void SetReference(Node* target) {
        kind = Reference;
        node = target;
    }

    int64_t GetInt(bool ignoreCache = false) const {
        return kind == Reference ? ReferencedInt(ignoreCache) : intValue;
    }
    double GetFloat(bool ignoreCache = false) const {
        return kind == Reference ? ReferencedFloat(ignoreCache) : floatValue;
    }

private:
    int64_t ReferencedInt(bool ignoreCache) const;
    double ReferencedFloat(bool ignoreCache) const;
};

// Everything about a node that changes after loading lives in the node map's store.
struct NodeState {
    bool valueValid = false;
    bool accessValid = false;
    bool inAccessEvaluation = false;
    uint8_t boundsInEvaluation = 0;  // the Bound bits of the bounds being computed
    EAccessMode access = NI;
    int64_t intValue = 0;
    double floatValue = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;
    int64_t pollElapsed = 0;
    uint32_t visitMark = 0;
    std::vector<CNodeCallback*> callbacks;
};

// A run of nodes in an array the node map owns.
struct NodeSpan {
    Node* const* first = nullptr;
    Node* const* last = nullptr;
    Node* const* begin() const { return first; }
    Node* const* end() const { return last; }
    bool empty() const { return first == last; }
};

// How a node refers to another, for the dependency graph. Limits (pMin, pMax, pInc) are read
// when asked, apart from the value: nodes may limit each other, but values must not form a cycle.
enum class LinkRole { Value, Limit, Access, Invalidator, Selected };

// Base of every node kind: the node's identity, texts and access mode rules.
class Node : public virtual INode, public virtual ISelector {
public:
    // Inline: every node of a description is made through it.
    Node(NodeMap& map, uint32_t id, const char* name, pugi::xml_node xml)
        : m_map(map), m_id(id), m_name(name), m_xml(xml) {}
    ~Node() override = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // INode
    gcstring GetName(bool fullQualified = false) const override;
    ENameSpace GetNameSpace() const override { return m_nameSpace; }
    EVisibility GetVisibility() const override { return m_visibility; }
    void InvalidateNode() override;
    bool IsCachable() const override { return m_cachable; }
    EYesNo IsAccessModeCacheable() const override { return m_accessCachable ? Yes : No; }
    ECachingMode GetCachingMode() const override;
    int64_t GetPollingTime() const override { return m_pollingTime; }
    gcstring GetToolTip() const override { return m_toolTip; }
    gcstring GetDescription() const override { return m_description; }
    gcstring GetDisplayName() const override { return m_displayName ? m_displayName : m_name; }
    gcstring GetDeviceName() const override;
    gcstring GetDocuURL() const override { return m_docuURL; }
    gcstring GetEventID() const override { return m_eventID; }
    bool IsDeprecated() const override { return m_deprecated; }
    bool IsFeature() const override { return m_isFeature; }
    bool IsStreamable() const override { return m_streamable; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIBase; }
    void GetChildren(node_vector& children) const override;
    void GetParents(node_vector& parents) const override;
    CallbackHandleType RegisterCallback(CNodeCallback* callback) override;
    bool DeregisterCallback(CallbackHandleType handle) override;
    INodeMap* GetNodeMap() const override;
    bool GetProperty(const gcstring& propertyName, gcstring& valueStr, gcstring& attributeStr) override;
    void GetPropertyNames(gcstring_vector& propertyNames) const override;
    INode* GetAlias() const override;
    INode* GetCastAlias() const override;

    // IBase
    EAccessMode GetAccessMode() const override;

    // ISelector
    bool IsSelector() const override { return !m_selected.empty(); }
    void GetSelectedFeatures(value_vector& features) const override;
    void GetSelectingFeatures(value_vector& features) const override;

    // --- Used inside the engine, always with the node map's lock held. ---
    const char* Name() const { return m_name; }
    uint32_t Id() const { return m_id; }
    NodeMap& Map() const { return m_map; }
    // Defined with NodeMap, which owns the store.
    inline NodeState& State() const;

    // The access mode with pIsImplemented, pIsAvailable, pIsLocked and ImposedAccessMode applied.
    EAccessMode InternalAccessMode() const;
    // The node kind's own access mode, before the common rules.
    virtual EAccessMode BaseAccessMode() const { return RO; }

    // Values as the formulas and references see them.
    virtual int64_t InternalGetInt(bool verify, bool ignoreCache);
    virtual double InternalGetFloat(bool verify, bool ignoreCache);
    virtual void InternalSetInt(int64_t value, bool verify);
    virtual void InternalSetFloat(double value, bool verify);
    virtual int64_t InternalGetIntMin();
    virtual int64_t InternalGetIntMax();
    virtual int64_t InternalGetIntInc();
    virtual double InternalGetFloatMin();
    virtual double InternalGetFloatMax();
    // The text used by entry references ("X.Entry.Name") of enumerations.
    virtual bool InternalEntryValue(const std::string& symbolic, int64_t& value) const;

    // Loading: an element the kind understands, then a check once all elements are read.
    virtual bool ReadElement(const pugi::xml_node& element, Linker& linker);
    virtual void FinishLink(Linker& linker);
    // Runs once every node is linked (formulas are compiled here, when entry values are known).
    virtual void Prepare(Linker&) {}
    // The nodes this one refers to, with their roles.
    struct Link {
        Node* node;
        LinkRole role;
        const char* element = "";  // the element that makes the reference, for load errors
    };
    virtual void CollectLinks(std::vector<Link>& links) const;
    // False for nodes whose value must always come from the device.
    virtual bool OwnValueCachable() const { return true; }
    // True for nodes that read their value from the device themselves (registers).
    virtual bool OwnValueFromDevice() const { return false; }
    // The port and constant address of a register, for registers that overlap; false otherwise.
    virtual bool ConstantLocation(Node*&, int64_t&) const { return false; }
    virtual void ShareWrites(const std::shared_ptr<std::vector<uint8_t>>&) {}

    // One property of the definition as GetProperty shows it.
    struct Property {
        std::string name;
        std::string value;
        std::string attribute;  // the values of the element's attributes (pVariable's Name ...)
    };
    // The property an element of the definition gives: its own name and text by default. Kinds
    // whose elements define nodes of their own (entries, inline formulas) name those nodes.
    virtual Property PropertyOf(const pugi::xml_node& element) const;

    void SetFeature() { m_isFeature = true; }
    void SetNameSpace(ENameSpace nameSpace) { m_nameSpace = nameSpace; }
    // The selectors of this node, and the nodes to invalidate when it changes (ordered by node,
    // each once); set once by the node map when the graph is built.
    void SetDependencies(NodeSpan dependents, NodeSpan selecting) {
        m_dependents = dependents;
        m_selecting = selecting;
    }
    NodeSpan Dependents() const { return m_dependents; }
    NodeSpan Selecting() const { return m_selecting; }
    // The pInvalidator and pSelected nodes, set by the node map once all are read.
    void SetLists(NodeSpan invalidators, NodeSpan selected) {
        m_invalidators = invalidators;
        m_selected = selected;
    }
    // Whether the value and the access mode may be kept, one bit per register cache policy, set
    // once by the node map when the graph is built; RegisterCacheOn applies until told otherwise.
    static constexpr uint8_t kKeptWhenOn = 1;
    static constexpr uint8_t kKeptWhenOff = 2;
    void SetCaching(uint8_t value, uint8_t access) {
        m_valueCaching = value;
        m_accessCaching = access;
        ApplyCachePolicy(RegisterCacheOn);
    }
    // Under RegisterCacheCheck registers keep their values, to be compared with the device's
    // when read again; every other node keeps only what it computes without the device.
    void ApplyCachePolicy(ERegisterCachePolicy policy) {
        const bool on = policy == RegisterCacheOn || (policy == RegisterCacheCheck && OwnValueFromDevice());
        const uint8_t bit = on ? kKeptWhenOn : kKeptWhenOff;
        m_cachable = (m_valueCaching & bit) != 0;
        m_accessCachable = (m_accessCaching & (policy == RegisterCacheOn ? kKeptWhenOn : kKeptWhenOff)) != 0;
    }
    Node* PollingBlocker() const { return m_blockPolling; }
    pugi::xml_node Xml() const { return m_xml; }

    // A floating point value read as an integer: finite values beyond the range are held at its
    // ends; not-a-number and the infinities have no integer and are an error.
    int64_t IntegerOf(double value, const char* operation) const;

    // Throws AccessException unless the node is readable / writable.
    void CheckReadable(const char* operation) const;
    void CheckWritable(const char* operation) const;

    template <class E>
    [[noreturn]] void Fail(const char* operation, const std::string& message) const {
        ThrowIn<E>(m_name, operation, message);
    }

protected:
    NodeMap& m_map;
    uint32_t m_id;
    const char* m_name;
    pugi::xml_node m_xml;
    ENameSpace m_nameSpace = Custom;
    EVisibility m_visibility = Beginner;
    const char* m_toolTip = "";
    const char* m_description = "";
    const char* m_displayName = nullptr;
    const char* m_docuURL = "";
    const char* m_eventID = "";
    Node* m_isImplemented = nullptr;
    Node* m_isAvailable = nullptr;
    Node* m_isLocked = nullptr;
    Node* m_blockPolling = nullptr;
    Node* m_alias = nullptr;
    Node* m_castAlias = nullptr;
    EAccessMode m_imposed = RW;
    bool m_streamable = false;
    bool m_deprecated = false;
    bool m_isFeature = false;
    bool m_cachable = true;
    bool m_accessCachable = true;
    uint8_t m_valueCaching = kKeptWhenOn | kKeptWhenOff;
    uint8_t m_accessCaching = kKeptWhenOn | kKeptWhenOff;
    int64_t m_pollingTime = -1;
    NodeSpan m_invalidators;
    NodeSpan m_selected;
    NodeSpan m_selecting;
    NodeSpan m_dependents;

private:
    // Every property in order: the attributes of the definition, then its elements.
    void CollectProperties(std::vector<Property>& properties) const;
};

// Nodes live in the node map's blocks and die with it: the owner only runs the destructor.
struct NodeDelete {
    void operator()(Node* node) const { node->~Node(); }
};
using NodePtr = std::unique_ptr<Node, NodeDelete>;

// A node with a value: the IValue half shared by every value kind.
class ValueNode : public Node, public virtual IValue {
public:
    using Node::Node;
    INode* GetNode() override { return this; }
    gcstring ToString(bool verify = false, bool ignoreCache = false) override;
    void FromString(const gcstring& valueString, bool verify = true) override;
    bool IsValueCacheValid() const override;

protected:
    // The prefetch evaluates values as ToString does, without the checks around it.
    friend class Prefetcher;
    virtual std::string InternalToString(bool verify, bool ignoreCache) = 0;
    virtual void InternalFromString(const std::string& text, bool verify) = 0;
};

// Holds the node map's lock for one public operation; change callbacks of the outside-lock
// type fire when the outermost one ends.
class Scope {
public:
    explicit Scope(const Node* node);
    explicit Scope(NodeMap& map);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    NodeMap& m_map;
};

// Guards against unbounded recursion through references.
class DepthGuard {
public:
    explicit DepthGuard(const Node* node);
    ~DepthGuard();

private:
    NodeMap& m_map;
};

// Text conversions shared by the node kinds.
bool ParseInt64(const char* text, int64_t& value);
bool ParseDouble(const char* text, double& value);
// The integer nearest a number, held at the ends of the range (not-a-number counts as too large).
int64_t SaturatedInt(double value);

}  // namespace Impl
}  // namespace GenApi
