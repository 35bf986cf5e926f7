#pragma once

#include "engine/faces/IntegerFeature.h"
#include "engine/nodes/RegisterBase.h"

namespace GenApi {
namespace Impl {

// IntReg, and with a bit range MaskedIntReg and the entries of a StructReg.
class IntRegNode : public IntegerFeature<RegisterBase> {
public:
    IntRegNode(NodeMap& map, uint32_t id, const char* name, pugi::xml_node xml, bool masked);
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfIInteger; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;

private:
    int64_t BitNumber(const pugi::xml_node& element, Linker& linker) const;
    bool FitBits(int64_t length, unsigned& shift, unsigned& width) const;
    void BitRange(int64_t length, unsigned& shift, unsigned& width, const char* operation) const;
    unsigned Width(const char* operation) const;
    bool m_masked;
    int64_t m_lsb = -1;
    int64_t m_msb = -1;
};

}  // namespace Impl
}  // namespace GenApi
