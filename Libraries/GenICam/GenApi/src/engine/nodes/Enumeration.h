#pragma once

#include <string>
#include <vector>

#include "GenApi/IEnumeration.h"
#include "engine/Node.h"
#include "engine/nodes/EnumEntry.h"

namespace GenApi {
namespace Impl {

class EnumerationNode : public ValueNode, public virtual IEnumeration {
public:
    using ValueNode::ValueNode;
    void GetSymbolics(StringList_t& symbolics) override;
    void GetEntries(NodeList_t& entries) override;
    void SetIntValue(int64_t value, bool verify = true) override;
    int64_t GetIntValue(bool verify = false, bool ignoreCache = false) override;
    IEnumEntry* GetEntryByName(const gcstring& symbolic) override;
    IEnumEntry* GetEntry(int64_t intValue) override;
    IEnumEntry* GetCurrentEntry(bool verify = false, bool ignoreCache = false) override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumeration; }

    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    bool InternalEntryValue(const std::string& symbolic, int64_t& value) const override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
    void AddEntry(EnumEntryNode* entry) { m_entries.push_back(entry); }
    const std::vector<EnumEntryNode*>& Entries() const { return m_entries; }
    Property PropertyOf(const pugi::xml_node& element) const override;

protected:
    std::string InternalToString(bool verify, bool ignoreCache) override;
    void InternalFromString(const std::string& text, bool verify) override;

private:
    EnumEntryNode* FindEntry(int64_t value) const;
    EnumEntryNode* FindEntry(const std::string& symbolic) const;
    void CheckEntry(EnumEntryNode* entry, int64_t value, const char* operation);
    std::vector<EnumEntryNode*> m_entries;
    NumberRef m_value;
    bool m_sharedValues = false;  // some entries have the same value
};

}  // namespace Impl
}  // namespace GenApi
