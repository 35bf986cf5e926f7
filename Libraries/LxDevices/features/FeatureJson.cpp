// The JSON forms of a feature and of a failed result, made here once for every face.
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "LxFeatureInfo.h"
#include "LxGenTLResultCodes.h"
#include "LxGevStreamResultCodes.h"

namespace {

// Keys in the order written: name, kind and access first, as people read them.
using Json = nlohmann::ordered_json;

// A double as JSON: a number that reads back to the same double (the library writes the shortest
// such text), or a string where JSON has no number for it.
Json Number(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The value as JSON; null when there is none.
Json ValueOf(const LxFeatureValue& value) {
    switch (value.kind) {
        case LxFeatureValue::Integer:
            return value.integer;
        case LxFeatureValue::Float:
            return Number(value.floating);
        case LxFeatureValue::Text:
            return value.text.str();
        case LxFeatureValue::Boolean:
            return value.boolean;
        case LxFeatureValue::Bytes:
            return Hex(value.bytes);
        default:
            return nullptr;
    }
}

Json Texts(const LxStringList& list) {
    Json texts = Json::array();
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        texts.push_back(list[i].str());
    return texts;
}

// Dumps with invalid UTF-8 replaced, never thrown: descriptions come from devices.
LxString Dump(const Json& json) {
    return LxString(json.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace

LxString LxFeatureInfo::ToJson() const {
    Json json = Json::object();
    json["name"] = name.str();
    json["kind"] = kind.str();
    json["access"] = access.str();
    if (value.IsPresent())
        json["value"] = ValueOf(value);
    else if (!value.error.IsEmpty())
        json["error"] = value.error.str();
    const bool numeric = kind == "integer" || kind == "float";
    for (const auto& number : {std::make_pair("min", &min), std::make_pair("max", &max),
                               std::make_pair("inc", &inc), std::make_pair("length", &length)}) {
        if (number.second->IsPresent())
            json[number.first] = ValueOf(*number.second);
    }
    if (numeric) {
        json["unit"] = unit.str();
        if (!representation.IsEmpty())
            json["representation"] = representation.str();
    }
    if (kind == "enumeration") {
        Json symbols = Json::array();
        for (const LxFeatureEntry& entry : entries)
            if (entry.available)
                symbols.push_back(entry.name.str());
        json["entries"] = symbols;
    }
    if (done.IsPresent())
        json["done"] = done.boolean;
    json["display_name"] = displayName.str();
    json["tooltip"] = toolTip.str();
    json["description"] = description.str();
    json["visibility"] = visibility.str();
    json["name_space"] = nameSpace.str();
    json["category"] = category.str();
    json["selected_by"] = Texts(selectedBy);
    json["selects"] = Texts(selects);
    if (kind == "category")
        json["features"] = Texts(features);
    json["polling_time"] = pollingTime;
    json["not_writable_because"] = notWritableBecause.str();
    return Dump(json);
}

LxString LxResultToJson(const LxResult& result) {
    return Dump(
        Json{{"error", result.GetDescription().str()}, {"code_name", LxResultCodeName(result.GetCode())}});
}

const char* LxResultCodeName(int32_t code) {
    const char* name = LxGevStreamResultCode::Name(code);
    return std::string(name) == "UNKNOWN" ? LxGenTLResultCode::Name(code) : name;
}
