#pragma once

#include <vector>

#include "GenApi/ICategory.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

class CategoryNode : public ValueNode, public virtual ICategory {
public:
    using ValueNode::ValueNode;
    void GetFeatures(value_vector& features) const override;
    EInterfaceType GetPrincipalInterfaceType() const override { return intfICategory; }
    bool ReadElement(const pugi::xml_node& element, Linker& linker) override;
    void CollectLinks(std::vector<Link>& links) const override;

protected:
    std::string InternalToString(bool, bool) override { return std::string(); }
    void InternalFromString(const std::string&, bool) override;

private:
    std::vector<Node*> m_features;
};

}  // namespace Impl
}  // namespace GenApi
