#pragma once

#include "engine/faces/IntegerFeature.h"
#include "engine/nodes/ConverterBase.h"

namespace GenApi {
namespace Impl {

class IntConverterNode : public IntegerFeature<ValueNode>, public ConverterBase {
public:
    using IntegerFeature<ValueNode>::IntegerFeature;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void Prepare(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;
};

}  // namespace Impl
}  // namespace GenApi
