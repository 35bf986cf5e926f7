#pragma once

#include <utility>
#include <vector>

#include "engine/Linker.h"
#include "engine/Node.h"

namespace GenApi {
namespace Impl {

// Reading the elements shared by Integer and Float: value, index table, bounds and copies.
template <class N>
bool ReadNumberElement(N* node, const pugi::xml_node& element, Linker& linker, NumberRef& value,
                       std::vector<Node*>& copies, Node*& index,
                       std::vector<std::pair<int64_t, NumberRef>>& indexed, NumberRef& fallback,
                       NumberRef& low, NumberRef& high, NumberRef& inc, bool floatMode) {
    const El id = linker.Current();
    if (id == El::Value || id == El::pValue)
        return linker.ReadNumber(value, node, element, floatMode), true;
    if (id == El::Min || id == El::pMin)
        return linker.ReadNumber(low, node, element, floatMode), true;
    if (id == El::Max || id == El::pMax)
        return linker.ReadNumber(high, node, element, floatMode), true;
    if (id == El::Inc || id == El::pInc)
        return linker.ReadNumber(inc, node, element, floatMode), true;
    if (id == El::pValueCopy)
        return copies.push_back(linker.Resolve(node, element)), true;
    if (id == El::pIndex)
        return index = linker.Resolve(node, element), true;
    if (id == El::ValueIndexed || id == El::pValueIndexed) {
        int64_t at;
        if (!ParseInt64(element.attribute("Index").value(), at))
            linker.Fail(node, element.name(),
                        FormatText("Index '%s' is not an integer", element.attribute("Index").value()));
        NumberRef entry;
        linker.ReadNumber(entry, node, element, floatMode);
        indexed.emplace_back(at, entry);
        return true;
    }
    if (id == El::ValueDefault || id == El::pValueDefault)
        return linker.ReadNumber(fallback, node, element, floatMode), true;
    // Lists of valid values and increment modes are not used by this engine.
    if (id == El::IncMode || id == El::ValidValueSet || id == El::IsLinear || id == El::Slope)
        return true;
    return false;
}

inline void CollectNumberLinks(std::vector<Node::Link>& links, const NumberRef& value,
                               const std::vector<Node*>& copies, Node* index,
                               const std::vector<std::pair<int64_t, NumberRef>>& indexed,
                               const NumberRef& fallback, const NumberRef& low, const NumberRef& high,
                               const NumberRef& inc) {
    const std::pair<const NumberRef*, const char*> numbers[] = {
        {&value, "pValue"}, {&fallback, "pValueDefault"}, {&low, "pMin"}, {&high, "pMax"}, {&inc, "pInc"}};
    for (const auto& number : numbers)
        if (number.first->IsReference())
            links.push_back({number.first->node, LinkRole::Value, number.second});
    (void)copies;  // copies receive writes; they are not read
    if (index)
        links.push_back({index, LinkRole::Value, "pIndex"});
    for (const auto& entry : indexed)
        if (entry.second.IsReference())
            links.push_back({entry.second.node, LinkRole::Value, "pValueIndexed"});
}

inline const NumberRef& Choose(const Node* node, const NumberRef& value, Node* index,
                               const std::vector<std::pair<int64_t, NumberRef>>& indexed,
                               const NumberRef& fallback, bool ignoreCache) {
    if (!index)
        return value;
    int64_t at;
    {
        DepthGuard guard(node);
        at = index->InternalGetInt(false, ignoreCache);
    }
    for (const auto& entry : indexed)
        if (entry.first == at)
            return entry.second;
    if (!fallback.IsSet())
        node->Fail<GenICam::OutOfRangeException>(
            "GetValue",
            FormatText("Index %lld has no value and there is no default", static_cast<long long>(at)));
    return fallback;
}

}  // namespace Impl
}  // namespace GenApi
