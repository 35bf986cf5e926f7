#include "LxFeatureInfo.h"

#include <set>
#include <string>

#include "FeatureNames.h"
#include "GenApi/GenApi.h"
#include "LxGenICam.h"

using LxDevicesLib::RepresentationName;
using LxDevicesLib::VisibilityName;

namespace {

template <typename Number>
void SetNumber(LxFeatureValue& value, Number number);

template <>
void SetNumber<int64_t>(LxFeatureValue& value, int64_t number) {
    value.kind = LxFeatureValue::Integer;
    value.integer = number;
}

template <>
void SetNumber<double>(LxFeatureValue& value, double number) {
    value.kind = LxFeatureValue::Float;
    value.floating = number;
}

// Reads a number through one getter: the value, or why it could not be had.
template <typename Number, typename Getter>
LxFeatureValue ReadNumber(Getter get) {
    LxFeatureValue value;
    Number number{};
    const LxResult result = get(number);
    if (result.IsOK())
        SetNumber(value, number);
    else
        value.error = result.GetDescription();
    return value;
}

LxStringList Names(const LxGenParameterList& list) {
    LxStringList names;
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        names.Add(list.GetItem(i)->GetName());
    return names;
}

// The values of a property of the node (a reference given several times has each, tab-separated).
std::vector<std::string> Property(GenApi::INode* node, const char* name) {
    std::vector<std::string> values;
    GenICam::gcstring value, attributes;
    try {
        if (!node || !node->GetProperty(name, value, attributes))
            return values;
    } catch (const GenICam::GenericException&) {
        return values;
    }
    size_t start = 0;
    while (start <= value.size()) {
        const size_t tab = value.find('\t', start);
        const std::string one =
            value.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        if (!one.empty())
            values.push_back(one);
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return values;
}

// The features that decide a check (pIsAvailable, pIsLocked ...): the node it names when that is a
// feature of the array, else the features among the variables of a formula; else the node itself.
std::string DecidingFeatures(GenApi::INode* node, const char* check, const LxGenParameterArray* array) {
    const std::vector<std::string> named = Property(node, check);
    if (named.empty())
        return std::string();
    const std::string& decider = named.front();
    const auto isFeature = [array](const std::string& name) {
        return array && (array->Get(LxString(name)) || array->GetCategory(LxString(name)));
    };
    if (isFeature(decider) || !node->GetNodeMap())
        return decider;
    std::string features;
    std::set<std::string> seen;
    for (const std::string& variable : Property(node->GetNodeMap()->GetNode(decider.c_str()), "pVariable")) {
        if (isFeature(variable) && seen.insert(variable).second)
            features += (features.empty() ? "" : ", ") + variable;
    }
    return features.empty() ? decider : features;
}

// Whether the lock node holds the feature locked now (a lock that cannot be read counts as held,
// as the node map takes it).
bool LockHeld(GenApi::INode* node) {
    const std::vector<std::string> lock = Property(node, "pIsLocked");
    if (lock.empty() || !node->GetNodeMap())
        return false;
    GenApi::INode* locker = node->GetNodeMap()->GetNode(lock.front().c_str());
    try {
        if (auto* integer = dynamic_cast<GenApi::IInteger*>(locker))
            return integer->GetValue() != 0;
        if (auto* boolean = dynamic_cast<GenApi::IBoolean*>(locker))
            return boolean->GetValue();
    } catch (const GenICam::GenericException&) {
    }
    return true;
}

std::string NotWritableBecause(LxGenParameter& parameter, const LxGenParameterArray* array) {
    if (array) {
        const LxGenAccessMode port = array->GetAccessMode();
        if (port == LxGenAccessModeNotAvailable)
            return "the device is not open";
        if (port == LxGenAccessModeReadOnly && !parameter.IsWritable())
            return "the device is open for reading only";
    }
    if (parameter.IsWritable())
        return std::string();
    GenApi::INode* node = parameter.GetNode();
    if (!parameter.IsImplemented()) {
        const std::string by = DecidingFeatures(node, "pIsImplemented", array);
        return by.empty() ? "not implemented" : "not implemented because of " + by;
    }
    if (!parameter.IsAvailable()) {
        const std::string by = DecidingFeatures(node, "pIsAvailable", array);
        return by.empty() ? "not available" : "not available because of " + by;
    }
    if (LockHeld(node))
        return "locked by " + DecidingFeatures(node, "pIsLocked", array);
    if (parameter.IsReadable())
        return "read-only";
    return "not writable";
}

// The texts, visibility and name space, which parameters and categories both have.
template <class Feature>
void AddTexts(LxFeatureInfo& info, const Feature& feature) {
    feature.GetDisplayName(info.displayName);
    feature.GetToolTip(info.toolTip);
    feature.GetDescription(info.description);
    LxGenVisibility visibility = LxGenVisibilityUndefined;
    feature.GetVisibility(visibility);
    info.visibility = VisibilityName(visibility);
    LxGenNameSpace nameSpace = LxGenNameSpaceUndefined;
    feature.GetNameSpace(nameSpace);
    info.nameSpace = nameSpace == LxGenNameSpaceStandard ? "Standard" : "Custom";
}

void AddKindAttributes(LxFeatureInfo& info, LxGenParameter& parameter, bool readable) {
    LxGenRepresentation representation = LxGenRepresentationUndefined;
    if (auto* integer = dynamic_cast<LxGenInteger*>(&parameter)) {
        if (readable)
            info.value = ReadNumber<int64_t>([&](int64_t& v) { return integer->GetValue(v); });
        info.min = ReadNumber<int64_t>([&](int64_t& v) { return integer->GetMin(v); });
        info.max = ReadNumber<int64_t>([&](int64_t& v) { return integer->GetMax(v); });
        info.inc = ReadNumber<int64_t>([&](int64_t& v) { return integer->GetIncrement(v); });
        integer->GetUnit(info.unit);
        if (integer->GetRepresentation(representation).IsOK())
            info.representation = RepresentationName(representation);
    } else if (auto* floating = dynamic_cast<LxGenFloat*>(&parameter)) {
        if (readable)
            info.value = ReadNumber<double>([&](double& v) { return floating->GetValue(v); });
        info.min = ReadNumber<double>([&](double& v) { return floating->GetMin(v); });
        info.max = ReadNumber<double>([&](double& v) { return floating->GetMax(v); });
        // The parameter model gives no increment of floats; the node map does, where there is one.
        try {
            auto* node = dynamic_cast<GenApi::IFloat*>(parameter.GetNode());
            if (node && node->HasInc())
                SetNumber(info.inc, node->GetInc());
        } catch (const GenICam::GenericException& error) {
            info.inc.error = error.GetDescription();
        }
        floating->GetUnit(info.unit);
        if (floating->GetRepresentation(representation).IsOK())
            info.representation = RepresentationName(representation);
    } else if (auto* enumeration = dynamic_cast<LxGenEnum*>(&parameter)) {
        if (readable) {
            const LxResult result = enumeration->GetValue(info.value.text);
            info.value.kind = result.IsOK() ? LxFeatureValue::Text : LxFeatureValue::None;
            info.value.error = result.IsOK() ? LxString() : result.GetDescription();
        }
        int64_t count = 0;
        enumeration->GetEntriesCount(count);
        for (int64_t i = 0; i < count; ++i) {
            const LxGenEnumEntry* entry = nullptr;
            if (!enumeration->GetEntryByIndex(i, &entry).IsOK() || !entry)
                continue;
            LxFeatureEntry described;
            entry->GetName(described.name);
            entry->GetValue(described.value);
            described.available = entry->IsAvailable();
            info.entries.push_back(described);
        }
    } else if (auto* boolean = dynamic_cast<LxGenBoolean*>(&parameter)) {
        if (readable) {
            const LxResult result = boolean->GetValue(info.value.boolean);
            info.value.kind = result.IsOK() ? LxFeatureValue::Boolean : LxFeatureValue::None;
            info.value.error = result.IsOK() ? LxString() : result.GetDescription();
        }
    } else if (auto* text = dynamic_cast<LxGenString*>(&parameter)) {
        if (readable) {
            const LxResult result = text->GetValue(info.value.text);
            info.value.kind = result.IsOK() ? LxFeatureValue::Text : LxFeatureValue::None;
            info.value.error = result.IsOK() ? LxString() : result.GetDescription();
        }
        info.length = ReadNumber<int64_t>([&](int64_t& v) { return text->GetMaxLength(v); });
    } else if (auto* command = dynamic_cast<LxGenCommand*>(&parameter)) {
        const LxResult result = command->IsDone(info.done.boolean);
        info.done.kind = result.IsOK() ? LxFeatureValue::Boolean : LxFeatureValue::None;
        info.done.error = result.IsOK() ? LxString() : result.GetDescription();
    } else if (auto* bytes = dynamic_cast<LxGenRegister*>(&parameter)) {
        info.length = ReadNumber<int64_t>([&](int64_t& v) { return bytes->GetLength(v); });
        if (readable && info.length.IsPresent()) {
            const int64_t length = info.length.integer;
            if (length > LxFeatureInfo::kMaxRegisterBytes) {
                info.value.error = "the register is too long to show (" + std::to_string(length) + " bytes)";
            } else {
                std::vector<uint8_t> buffer(static_cast<size_t>(length));
                const LxResult result = bytes->Get(buffer.data(), length);
                if (result.IsOK()) {
                    info.value.kind = LxFeatureValue::Bytes;
                    info.value.bytes = std::move(buffer);
                } else {
                    info.value.error = result.GetDescription();
                }
            }
        }
    }
}

}  // namespace

LxFeatureInfo LxFeatureInfo::Of(LxGenParameter& parameter, const LxGenParameterArray* array) {
    LxFeatureInfo info;
    info.name = parameter.GetName();
    info.kind = LxFeatureKindName(parameter);
    info.access = LxFeatureAccessName(parameter);
    AddTexts(info, parameter);
    parameter.GetCategory(info.category);
    info.streamable = parameter.IsStreamable();
    info.cached = parameter.IsValueCached();
    LxGenType type = LxGenTypeUndefined;
    parameter.GetType(type);
    AddKindAttributes(info, parameter, type != LxGenTypeCommand && parameter.IsReadable());
    LxGenParameterList list;
    if (parameter.GetSelectedParameters(list).IsOK())
        info.selects = Names(list);
    list.Clear();
    if (parameter.GetSelectingParameters(list).IsOK())
        info.selectedBy = Names(list);
    if (GenApi::INode* node = parameter.GetNode())
        info.pollingTime = node->GetPollingTime();
    info.notWritableBecause = NotWritableBecause(parameter, array);
    return info;
}

LxFeatureInfo LxFeatureInfo::Of(LxGenCategory& category) {
    LxFeatureInfo info;
    info.name = category.GetName();
    info.kind = "category";
    info.access = category.IsImplemented() ? "RO" : "NI";
    AddTexts(info, category);
    try {
        if (auto* node = dynamic_cast<GenApi::ICategory*>(category.GetNode())) {
            GenApi::value_vector features;
            node->GetFeatures(features);
            for (GenApi::IValue* feature : features)
                if (feature && feature->GetNode())
                    info.features.Add(LxString(feature->GetNode()->GetName().c_str()));
            info.pollingTime = category.GetNode()->GetPollingTime();
        }
    } catch (const GenICam::GenericException&) {
    }
    info.notWritableBecause = "a category has no value";
    return info;
}

LxResult LxFeatureInfo::Describe(const LxGenParameterArray& array, const LxString& name,
                                 LxFeatureInfo& info) {
    if (LxGenParameter* parameter = array.Get(name)) {
        info = Of(*parameter, &array);
        return LxResult();
    }
    if (LxGenCategory* category = array.GetCategory(name)) {
        info = Of(*category);
        return LxResult();
    }
    return LxResult(LxResultCode::NOT_FOUND, "no feature named " + name.str());
}
