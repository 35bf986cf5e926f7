#include "FeatureWalk.h"

#include <set>

#include "QoUtilsLib/String.h"

namespace LxTool {
namespace {

// A feature of undefined visibility is shown at every level, as the tree shows it.
bool Shown(const LxFeatureInfo& info, GenApi::EVisibility level) {
    GenApi::EVisibility visibility = GenApi::Beginner;
    return !ParseVisibility(info.visibility.str(), visibility) || visibility <= level;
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

LxResult DescribeFeatures(const LxGenParameterArray& array, const WalkFilter& filter,
                          std::vector<LxFeatureInfo>& features) {
    features.clear();
    const LxString start(filter.category.empty() ? "Root" : filter.category.c_str());
    if (!filter.category.empty() && !array.GetCategory(start))
        return LxResult(LxResultCode::NOT_FOUND, "no category named " + filter.category);
    // An explicit stack, as descriptions may nest categories deeply; a feature reached again
    // (through another category, or a loop of categories) is described where it was first met.
    std::set<std::string> seen;
    std::vector<LxString> pending;
    if (array.GetCategory(start))
        pending.push_back(start);
    while (!pending.empty()) {
        const LxString name = pending.back();
        pending.pop_back();
        if (!seen.insert(name.str()).second)
            continue;
        LxFeatureInfo info;
        if (!LxFeatureInfo::Describe(array, name, info).IsOK())
            continue;  // not implemented: the array leaves it out
        if (!Shown(info, filter.level))
            continue;
        for (uint32_t i = info.features.GetSize(); i-- > 0;)
            pending.push_back(info.features[i]);
        features.push_back(std::move(info));
    }
    if (!filter.category.empty())
        return LxResult();
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        LxGenParameter* parameter = array.Get(i);
        LxString path;
        if (!parameter || (parameter->GetCategory(path).IsOK() && !path.IsEmpty()) ||
            !seen.insert(parameter->GetName().str()).second)
            continue;
        LxFeatureInfo info = LxFeatureInfo::Of(*parameter, &array);
        if (Shown(info, filter.level))
            features.push_back(std::move(info));
    }
    return LxResult();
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
