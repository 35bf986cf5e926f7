#include "engine/nodes/EnumEntry.h"

#include "engine/load/Linker.h"

namespace GenApi {
namespace Impl {

bool EnumEntryNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    const El id = linker.Current();
    if (id == El::Value)
        return m_value = linker.ParseInt(this, element), true;
    if (id == El::NumericValue) {
        m_numeric = linker.ParseFloat(this, element);
        m_hasNumeric = true;
        return true;
    }
    if (id == El::Symbolic)
        return m_symbolic = linker.Text(element), true;
    if (id == El::IsSelfClearing)
        return m_selfClearing = linker.ParseYesNo(this, element, m_selfClearing), true;
    return ValueNode::ReadElement(element, linker);
}

void EnumEntryNode::InternalFromString(const std::string&, bool) {
    Fail<GenICam::AccessException>("FromString", "An enumeration entry cannot be set");
}

}  // namespace Impl
}  // namespace GenApi
