#include "ModuleNodeMap.h"

#include "WdUtilsLib/Operations.h"

namespace LxSoftProducer {

using WdUtilsLib::Device::OperationContext;

ModuleFeature ModuleFeature::Text(std::string name, std::string toolTip, std::function<std::string()> text) {
    ModuleFeature feature;
    feature.kind = Kind::Text;
    feature.name = std::move(name);
    feature.toolTip = std::move(toolTip);
    feature.text = std::move(text);
    return feature;
}

ModuleFeature ModuleFeature::Integer(std::string name, std::string toolTip,
                                     std::function<int64_t()> integer) {
    ModuleFeature feature;
    feature.kind = Kind::Integer;
    feature.name = std::move(name);
    feature.toolTip = std::move(toolTip);
    feature.integer = std::move(integer);
    return feature;
}

ModuleFeature ModuleFeature::Choice(std::string name, std::string toolTip,
                                    std::vector<std::pair<std::string, int64_t>> entries,
                                    std::function<void(int64_t)> chosen) {
    ModuleFeature feature;
    feature.kind = Kind::Choice;
    feature.name = std::move(name);
    feature.toolTip = std::move(toolTip);
    feature.entries = std::move(entries);
    feature.chosen = std::move(chosen);
    return feature;
}

namespace {

constexpr uint32_t kReadOnly = 0;
constexpr uint32_t kNoCache = 2;
constexpr uint32_t kTextLength = 256;

template <class Info>
Info* Described(const ModuleFeature& feature, const std::string& category) {
    auto* info = new Info;
    info->Name = feature.name;
    info->ToolTip = feature.toolTip;
    info->Category = category;
    info->NameSpace = 0;
    return info;
}

void Add(LxGenICamLib::DynamicFactory& factory, const ModuleFeature& feature, const std::string& category) {
    switch (feature.kind) {
        case ModuleFeature::Kind::Text: {
            auto* info = Described<LxGenICamLib::StringInfo>(feature, category);
            info->AccessMode = kReadOnly;
            info->Cache = kNoCache;
            info->Length = kTextLength;
            const auto text = feature.text;
            info->OperationsA.push_back(WdUtilsLib::Device::Compute([text](OperationContext&) {
                std::string value = text();
                return value.size() < kTextLength ? value : value.substr(0, kTextLength - 1);
            }));
            factory.AddString(info);
            break;
        }
        case ModuleFeature::Kind::Integer: {
            auto* info = Described<LxGenICamLib::IntegerInfo>(feature, category);
            info->AccessMode = kReadOnly;
            info->Cache = kNoCache;
            info->Length = 8;
            const auto integer = feature.integer;
            info->OperationsA.push_back(WdUtilsLib::Device::Compute(
                [integer](OperationContext&) { return static_cast<uint64_t>(integer()); }));
            factory.AddInteger(info);
            break;
        }
        case ModuleFeature::Kind::Choice: {
            auto* info = Described<LxGenICamLib::EnumInfo>(feature, category);
            for (const auto& entry : feature.entries) {
                auto* record = new LxGenICamLib::EnumEntryInfo;
                record->Name = entry.first;
                record->NameSpace = 0;
                record->HasValue = true;
                record->Value = static_cast<uint32_t>(entry.second);
                info->Entries.push_back(record);
            }
            const auto chosen = feature.chosen;
            info->Operations.push_back(WdUtilsLib::Device::OnWrite(
                [chosen](OperationContext& c) { chosen(static_cast<int64_t>(c.GetInteger())); }));
            factory.AddEnum(info);
            break;
        }
    }
}

}  // namespace

bool ModuleNodeMap::Create(const std::string& model, const std::string& category,
                           const std::vector<ModuleFeature>& features, std::string& error) {
    LxGenICamLib::GenICamVersion version;
    version.VendorName = "LxGenICam";
    version.ModelName = model;
    LxGenICamLib::DynamicFactory factory(&m_registers, nullptr, &version);
    for (const ModuleFeature& feature : features)
        Add(factory, feature, category);
    const QoUtilsLib::Result result = m_device.Create(factory);
    if (!result.IsOK()) {
        error = result.GetMessage() ? result.GetMessage() : "the module's description cannot be made";
        return false;
    }
    m_description = std::string(factory.GetDocument());
    return true;
}

}  // namespace LxSoftProducer
