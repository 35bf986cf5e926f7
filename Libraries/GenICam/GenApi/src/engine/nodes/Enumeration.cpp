#include "engine/nodes/Enumeration.h"

#include <algorithm>

#include "engine/NodeMap.h"
#include "engine/NumberType.h"
#include "engine/load/Linker.h"

namespace GenApi {
namespace Impl {

bool EnumerationNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::EnumEntry)
        return true;  // created with the enumeration
    if (id == El::Value || id == El::pValue)
        return linker.ReadNumber(m_value, this, element, false), true;
    return ValueNode::ReadElement(element, linker);
}

void EnumerationNode::FinishLink(Linker& linker) {
    if (!m_value.IsSet())
        linker.Fail(this, "pValue", "the enumeration has neither Value nor pValue");
    if (!m_value.IsReference())
        State().intValue = m_value.intValue;
}

void EnumerationNode::Prepare(Linker&) {
    // The entries' values are known once they are linked. Most enumerations have a few entries:
    // comparing them in pairs costs less than sorting a copy.
    const size_t count = m_entries.size();
    if (count <= 32) {
        for (size_t i = 0; i < count && !m_sharedValues; ++i)
            for (size_t j = i + 1; j < count && !m_sharedValues; ++j)
                m_sharedValues = m_entries[i]->Value() == m_entries[j]->Value();
        return;
    }
    std::vector<int64_t> values;
    values.reserve(count);
    for (EnumEntryNode* entry : m_entries)
        values.push_back(entry->Value());
    std::sort(values.begin(), values.end());
    m_sharedValues = std::adjacent_find(values.begin(), values.end()) != values.end();
}

void EnumerationNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
    if (m_value.IsReference())
        links.push_back({m_value.node, LinkRole::Value, "pValue"});
    // An entry's availability is part of what the enumeration offers.
    for (EnumEntryNode* entry : m_entries)
        links.push_back({entry, LinkRole::Invalidator});
}

// The entries are nodes of their own: the enumeration refers to them by name.
Node::Property EnumerationNode::PropertyOf(const pugi::xml_node& element) const {
    for (EnumEntryNode* entry : m_entries)
        if (entry->Xml() == element)
            return {"pEnumEntry", entry->Name(), std::string()};
    return ValueNode::PropertyOf(element);
}

EAccessMode EnumerationNode::BaseAccessMode() const {
    return m_value.IsReference() ? m_value.node->InternalAccessMode() : RW;
}

int64_t EnumerationNode::InternalGetInt(bool, bool ignoreCache) {
    NodeState& state = State();
    if (!m_value.IsReference())
        return state.intValue;
    return CachedValue<int64_t>(state, m_cachable, ignoreCache, [&] { return m_value.GetInt(ignoreCache); });
}

void EnumerationNode::InternalSetInt(int64_t value, bool verify) {
    if (m_value.IsReference()) {
        DepthGuard guard(this);
        m_value.node->InternalSetInt(value, verify);
    } else {
        State().intValue = value;
        m_map.NotifyChanged(this);
    }
}

bool EnumerationNode::InternalEntryValue(const std::string& symbolic, int64_t& value) const {
    EnumEntryNode* entry = FindEntry(symbolic);
    if (!entry)
        return false;
    value = entry->Value();
    return true;
}

// Entries may share a value (one for each sensor model, say): the implemented one is meant.
EnumEntryNode* EnumerationNode::FindEntry(int64_t value) const {
    EnumEntryNode* first = nullptr;
    for (EnumEntryNode* entry : m_entries) {
        if (entry->Value() != value)
            continue;
        if (!m_sharedValues || entry->InternalAccessMode() != NI)
            return entry;
        if (!first)
            first = entry;
    }
    return first;
}

EnumEntryNode* EnumerationNode::FindEntry(const std::string& symbolic) const {
    for (EnumEntryNode* entry : m_entries)
        if (symbolic == entry->Symbolic())
            return entry;
    return nullptr;
}

void EnumerationNode::CheckEntry(EnumEntryNode* entry, int64_t value, const char* operation) {
    if (!entry)
        Fail<GenICam::OutOfRangeException>(
            operation, FormatText("Value %lld is not a valid entry", static_cast<long long>(value)));
    if (!IsAvailable(entry->InternalAccessMode()))
        Fail<GenICam::AccessException>(operation,
                                       FormatText("Entry '%s' is not available", entry->Symbolic()));
}

void EnumerationNode::GetSymbolics(StringList_t& symbolics) {
    Scope scope(this);
    symbolics.clear();
    for (EnumEntryNode* entry : m_entries)
        if (IsAvailable(entry->InternalAccessMode()))
            symbolics.push_back(entry->Symbolic());
}

void EnumerationNode::GetEntries(NodeList_t& entries) {
    Scope scope(this);
    entries.assign(m_entries.begin(), m_entries.end());
}

void EnumerationNode::SetIntValue(int64_t value, bool verify) {
    Scope scope(this);
    CheckWritable("SetIntValue");
    if (verify)
        CheckEntry(FindEntry(value), value, "SetIntValue");
    InternalSetInt(value, verify);
}

int64_t EnumerationNode::GetIntValue(bool verify, bool ignoreCache) {
    Scope scope(this);
    CheckReadable("GetIntValue");
    return InternalGetInt(verify, ignoreCache);
}

IEnumEntry* EnumerationNode::GetEntryByName(const gcstring& symbolic) {
    Scope scope(this);
    return FindEntry(symbolic);
}

IEnumEntry* EnumerationNode::GetEntry(int64_t intValue) {
    Scope scope(this);
    return FindEntry(intValue);
}

IEnumEntry* EnumerationNode::GetCurrentEntry(bool verify, bool ignoreCache) {
    Scope scope(this);
    CheckReadable("GetCurrentEntry");
    int64_t value = InternalGetInt(verify, ignoreCache);
    EnumEntryNode* entry = FindEntry(value);
    if (!entry)
        Fail<GenICam::OutOfRangeException>(
            "GetCurrentEntry", FormatText("Value %lld is not a valid entry", static_cast<long long>(value)));
    return entry;
}

std::string EnumerationNode::InternalToString(bool verify, bool ignoreCache) {
    int64_t value = InternalGetInt(verify, ignoreCache);
    EnumEntryNode* entry = FindEntry(value);
    if (!entry)
        Fail<GenICam::OutOfRangeException>(
            "ToString", FormatText("Value %lld is not a valid entry", static_cast<long long>(value)));
    return entry->Symbolic();
}

void EnumerationNode::InternalFromString(const std::string& text, bool verify) {
    EnumEntryNode* entry = FindEntry(text);
    if (!entry)
        Fail<GenICam::InvalidArgumentException>(
            "FromString", FormatText("'%s' is not an entry of the enumeration", text.c_str()));
    if (verify)
        CheckEntry(entry, entry->Value(), "FromString");
    InternalSetInt(entry->Value(), verify);
}

}  // namespace Impl
}  // namespace GenApi
