#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxResult.h"
#include "LxString.h"
#include "LxStringList.h"

class LxGenCategory;
class LxGenParameter;
class LxGenParameterArray;

// A value of a feature as read: one of these kinds, or none with why it could not be had.
struct LX_EXPORT LxFeatureValue {
    enum Kind { None, Integer, Float, Text, Boolean, Bytes };
    Kind kind = None;
    int64_t integer = 0;
    double floating = 0.0;
    LxString text;
    bool boolean = false;
    std::vector<uint8_t> bytes;
    // Why the value could not be read; "" when it was, or was not asked for.
    LxString error;

    bool IsPresent() const { return kind != None; }
};

// One entry of an enumeration.
struct LX_EXPORT LxFeatureEntry {
    LxString name;
    int64_t value = 0;
    bool available = false;  // offered now
};

// What a face shows of one feature, read in one go: the one place that says it, for the tool's
// info and --json, the browser and the Python module. Texts a feature does not have are "",
// numbers that do not apply to its kind are absent (LxFeatureValue::None).
struct LX_EXPORT LxFeatureInfo {
    LxString name;
    // "integer", "float", "enumeration", "boolean", "command", "string", "register", "category"
    // ("unknown" for a parameter of no known kind).
    LxString kind;
    // "RW", "RO", "WO", "NA" or "NI".
    LxString access;
    // Integers and floats as numbers, enumerations as their symbol, strings as text, booleans,
    // registers as their bytes (up to kMaxRegisterBytes). None for commands and categories, and
    // for features that cannot be read now; error says why a read failed.
    LxFeatureValue value;
    // Integers and floats; inc only where the feature has one.
    LxFeatureValue min, max, inc;
    // The most characters of a string, the bytes of a register.
    LxFeatureValue length;
    // Commands: whether the last execution has finished, as a boolean; error says why the device
    // could not tell. None for the other kinds.
    LxFeatureValue done;
    LxString unit;
    // "Linear", "Logarithmic", "Boolean", "PureNumber", "HexNumber", "IPV4Address", "MACAddress";
    // "" when the feature gives none.
    LxString representation;
    // Every entry of an enumeration, available now or not.
    std::vector<LxFeatureEntry> entries;
    LxString displayName;
    LxString toolTip;
    LxString description;
    // "Beginner", "Expert", "Guru", "Invisible" or "undefined".
    LxString visibility;
    // "Standard" or "Custom".
    LxString nameSpace;
    // The path of the category the feature was found under ("" outside the tree).
    LxString category;
    // The features that select this one, and that this one selects.
    LxStringList selectedBy;
    LxStringList selects;
    // The features of a category, in its order.
    LxStringList features;
    // Milliseconds between polls; -1 when the feature is not polled.
    int64_t pollingTime = -1;
    bool streamable = false;
    bool cached = false;
    // Why the feature cannot be written now, for people: "read-only", "locked by TLParamsLocked",
    // "not available because of TriggerMode", "the device is not open" ...; "" when it can be.
    LxString notWritableBecause;

    // Registers longer than this are not read for their value.
    static constexpr int64_t kMaxRegisterBytes = 64 * 1024;

    // Describes a parameter; the array it belongs to tells whether its device is open.
    static LxFeatureInfo Of(LxGenParameter& parameter, const LxGenParameterArray* array = nullptr);
    static LxFeatureInfo Of(LxGenCategory& category);
    // The parameter or category of that name in the array; NOT_FOUND when it has neither.
    static LxResult Describe(const LxGenParameterArray& array, const LxString& name, LxFeatureInfo& info);

    // The JSON object of the feature: keys name, kind, access, value (absent when not read,
    // with error when the read failed), min, max, inc, unit, representation, length, entries
    // (the symbols available now), done (commands), display_name, tooltip, description,
    // visibility, name_space, category, selected_by, selects, features (categories), polling_time,
    // not_writable_because.
    // Keys that do not apply to the kind are left out. Registers are lowercase hexadecimal text;
    // floats have every digit (they read back to the same double), and those that are not finite
    // are the strings "inf", "-inf" and "nan".
    LxString ToJson() const;
};

// "integer", "float", ... for a parameter's kind, as LxFeatureInfo::kind.
LX_EXPORT const char* LxFeatureKindName(const LxGenParameter& parameter);
// "RW", "RO", "WO", "NA" or "NI" for a parameter's access, as LxFeatureInfo::access.
LX_EXPORT const char* LxFeatureAccessName(const LxGenParameter& parameter);

// {"error": description, "code_name": "TIMEOUT"} for a failed operation's result, the name from
// the result codes of the library, of the GigE Vision port and its stream, and of the GenTL
// consumer.
LX_EXPORT LxString LxResultToJson(const LxResult& result);
// The name of a result code of the library, the GigE Vision port and its stream, or the GenTL
// consumer ("TIMEOUT", "LOAD_ERROR" ...), or "UNKNOWN".
LX_EXPORT const char* LxResultCodeName(int32_t code);
