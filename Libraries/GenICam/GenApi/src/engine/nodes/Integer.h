#pragma once

#include <utility>
#include <vector>

#include "engine/faces/IntegerFeature.h"

namespace GenApi {
namespace Impl {

// Integer: a value of its own, a reference, or one chosen by an index.
class IntegerNode : public IntegerFeature<ValueNode> {
public:
    using IntegerFeature<ValueNode>::IntegerFeature;
    int64_t InternalGetInt(bool verify, bool ignoreCache) override;
    void InternalSetInt(int64_t value, bool verify) override;
    int64_t InternalGetIntMin() override;
    int64_t InternalGetIntMax() override;
    int64_t InternalGetIntInc() override;
    EAccessMode BaseAccessMode() const override;
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void FinishLink(Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

private:
    const NumberRef& Current(bool ignoreCache) const;
    NumberRef m_value;
    std::vector<Node*> m_copies;
    Node* m_index = nullptr;
    std::vector<std::pair<int64_t, NumberRef>> m_indexed;
    NumberRef m_default;
    NumberRef m_min, m_max, m_inc;
};

}  // namespace Impl
}  // namespace GenApi
