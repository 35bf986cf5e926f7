#include "engine/nodes/Category.h"

#include "engine/load/Linker.h"

namespace GenApi {
namespace Impl {

void CategoryNode::GetFeatures(value_vector& features) const {
    Scope scope(this);
    features.clear();
    for (Node* node : m_features)
        if (IValue* value = dynamic_cast<IValue*>(node))
            features.push_back(value);
}

bool CategoryNode::ReadElement(const pugi::xml_node& element, Linker& linker) {
    if (linker.Current() == El::pFeature) {
        Node* feature = linker.Resolve(this, element);
        feature->SetFeature();
        m_features.push_back(feature);
        return true;
    }
    return ValueNode::ReadElement(element, linker);
}

void CategoryNode::CollectLinks(std::vector<Link>& links) const {
    Node::CollectLinks(links);
}

void CategoryNode::InternalFromString(const std::string&, bool) {
    Fail<GenICam::AccessException>("FromString", "A category has no value to set");
}

}  // namespace Impl
}  // namespace GenApi
