#include "FeatureNames.h"

#include "LxGenParameter.h"

const char* LxFeatureKindName(const LxGenParameter& parameter) {
    LxGenType type = LxGenTypeUndefined;
    parameter.GetType(type);
    switch (type) {
        case LxGenTypeInteger:
            return "integer";
        case LxGenTypeEnum:
            return "enumeration";
        case LxGenTypeBoolean:
            return "boolean";
        case LxGenTypeString:
            return "string";
        case LxGenTypeCommand:
            return "command";
        case LxGenTypeFloat:
            return "float";
        case LxGenTypeRegister:
            return "register";
        default:
            return "unknown";
    }
}

const char* LxFeatureAccessName(const LxGenParameter& parameter) {
    if (!parameter.IsImplemented())
        return "NI";
    if (!parameter.IsAvailable())
        return "NA";
    bool readable = parameter.IsReadable();
    bool writable = parameter.IsWritable();
    return readable && writable ? "RW" : readable ? "RO" : writable ? "WO" : "NA";
}

namespace LxDevicesLib {

const char* VisibilityName(LxGenVisibility visibility) {
    switch (visibility) {
        case LxGenVisibilityBeginner:
            return "Beginner";
        case LxGenVisibilityExpert:
            return "Expert";
        case LxGenVisibilityGuru:
            return "Guru";
        case LxGenVisibilityInvisible:
            return "Invisible";
        default:
            return "undefined";
    }
}

const char* RepresentationName(LxGenRepresentation representation) {
    static const char* const kNames[] = {"Linear",    "Logarithmic", "Boolean",   "PureNumber",
                                         "HexNumber", "IPV4Address", "MACAddress"};
    if (representation == LxGenRepresentationUndefined)
        return "";
    const int index = static_cast<int>(representation);
    return index >= 0 && index < 7 ? kNames[index] : "undefined";
}

}  // namespace LxDevicesLib
