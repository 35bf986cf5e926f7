#include "FeatureWalk.h"

#include <set>

#include "QoUtilsLib/String.h"

namespace LxTool {
namespace {

// A feature of undefined visibility is shown at every level, as the tree shows it.
template <class Feature>
bool Shown(const Feature& feature, GenApi::EVisibility level) {
    LxGenVisibility visibility = LxGenVisibilityUndefined;
    feature.GetVisibility(visibility);
    return visibility == LxGenVisibilityUndefined || static_cast<int>(visibility) <= static_cast<int>(level);
}

}  // namespace

bool ParseVisibility(const std::string& given, GenApi::EVisibility& level) {
    const std::string text = QoUtilsLib::String::ToLower(given);
    static const std::pair<const char*, GenApi::EVisibility> kLevels[] = {
        {"beginner", GenApi::Beginner},
        {"expert", GenApi::Expert},
        {"guru", GenApi::Guru},
        {"invisible", GenApi::Invisible},
    };
    for (const auto& entry : kLevels) {
        if (text == entry.first) {
            level = entry.second;
            return true;
        }
    }
    return false;
}

LxResult DescribeFeatures(LxGenParameterArray& array, const WalkFilter& filter,
                          std::vector<LxFeatureInfo>& features) {
    const LxString start(filter.category.empty() ? "Root" : filter.category.c_str());
    if (!filter.category.empty() && !array.GetCategory(start))
        return LxResult(LxResultCode::NOT_FOUND, "no category named " + filter.category);
    // First which features, from the description alone. An explicit stack, as descriptions may
    // nest categories deeply; a feature reached again (through another category, or a loop of
    // categories) is described where it was first met.
    std::vector<LxString> names;
    std::set<std::string> seen;
    std::vector<LxString> pending;
    if (array.GetCategory(start))
        pending.push_back(start);
    while (!pending.empty()) {
        const LxString name = pending.back();
        pending.pop_back();
        if (!seen.insert(name.str()).second)
            continue;
        if (LxGenCategory* category = array.GetCategory(name)) {
            if (!Shown(*category, filter.level))
                continue;
            const LxStringList held = LxFeatureInfo::Of(*category).features;
            for (uint32_t i = held.GetSize(); i-- > 0;)
                pending.push_back(held[i]);
        } else if (LxGenParameter* parameter = array.Get(name)) {
            if (!Shown(*parameter, filter.level))
                continue;
        } else {
            continue;  // not implemented: the array leaves it out
        }
        names.push_back(name);
    }
    for (uint32_t i = 0; filter.category.empty() && i < array.GetCount(); ++i) {
        LxGenParameter* parameter = array.Get(i);
        LxString path;
        if (parameter && (!parameter->GetCategory(path).IsOK() || path.IsEmpty()) &&
            seen.insert(parameter->GetName().str()).second && Shown(*parameter, filter.level))
            names.push_back(parameter->GetName());
    }
    DescribeNamed(array, names, features);
    return LxResult();
}

void DescribeNamed(LxGenParameterArray& array, const std::vector<LxString>& names,
                   std::vector<LxFeatureInfo>& features) {
    features.clear();
    // The values read ahead together, in as few transfers as the device takes.
    LxGenReadBatch batch(array);
    LxStringList parameters;
    for (const LxString& name : names) {
        if (array.Get(name))
            parameters.Add(name);
    }
    if (parameters.GetSize() > 0)
        array.Prefetch(parameters);
    for (const LxString& name : names) {
        LxFeatureInfo info;
        if (LxFeatureInfo::Describe(array, name, info).IsOK())
            features.push_back(std::move(info));
    }
}

std::string FeatureListJson(const std::vector<LxFeatureInfo>& features) {
    std::string json = "[";
    for (const LxFeatureInfo& info : features) {
        if (json.size() > 1)
            json += ',';
        json += info.ToJson().str();
    }
    return json + "]";
}

}  // namespace LxTool
