#include "ParameterInfo.h"

#include "QoUtilsLib/String.h"

namespace LxGenICamLib {

ParameterInfo::~ParameterInfo() = default;

bool ParameterInfo::SetVisibility(const std::string& text) {
    if (text.empty())
        return true;
    switch (text[0]) {
        case 'B':
        case 'b':
            Visibility = 0;
            return true;
        case 'E':
        case 'e':
            Visibility = 1;
            return true;
        case 'G':
        case 'g':
            Visibility = 2;
            return true;
        case 'I':
        case 'i':
            Visibility = 3;
            return true;
        default:
            return false;
    }
}

bool ParameterInfo::SetStreamable(const std::string& text) {
    if (text.empty())
        return true;
    switch (text[0]) {
        case 'F':
        case 'N':
        case 'f':
        case 'n':
            Streamable = false;
            return true;
        case 'T':
        case 'Y':
        case 't':
        case 'y':
            Streamable = true;
            return true;
        default:
            return false;
    }
}

bool ParameterInfo::SetCache(const std::string& text) {
    if (text.empty())
        return true;
    const std::string lowered = QoUtilsLib::String::ToLower(text);
    if (lowered.compare(0, 6, "writet") == 0)
        Cache = 0;
    else if (lowered.compare(0, 6, "writea") == 0)
        Cache = 1;
    else if (lowered.compare(0, 2, "no") == 0)
        Cache = 2;
    else
        return false;
    return true;
}

}  // namespace LxGenICamLib
