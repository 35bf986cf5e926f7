#pragma once

#include "GenApi/IEnumEntry.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

class EnumEntryNode : public ValueNode, public virtual IEnumEntry {
public:
    EnumEntryNode(NodeMap& map, uint32_t id, const char* name, pugi::xml_node xml, const char* symbolic)
        : ValueNode(map, id, name, xml), m_symbolic(symbolic) {}
    int64_t GetValue() override { return m_value; }
    gcstring GetSymbolic() const override { return m_symbolic; }
    double GetNumericValue() override { return m_hasNumeric ? m_numeric : static_cast<double>(m_value); }
    bool IsSelfClearing() override { return m_selfClearing; }
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIEnumEntry; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    int64_t InternalGetInt(bool, bool) override { return m_value; }
    const char* Symbolic() const { return m_symbolic; }
    int64_t Value() const { return m_value; }

protected:
    std::string InternalToString(bool, bool) override { return m_symbolic; }
    void InternalFromString(const std::string&, bool) override;

private:
    const char* m_symbolic;
    int64_t m_value = 0;
    double m_numeric = 0.0;
    bool m_hasNumeric = false;
    bool m_selfClearing = false;
};

}  // namespace Impl
}  // namespace GenApi
