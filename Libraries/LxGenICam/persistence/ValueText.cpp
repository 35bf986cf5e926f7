#include "ValueText.h"

#include <charconv>

#include "GenApi/IFloat.h"
#include "GenApi/INode.h"
#include "GenApi/IValue.h"

namespace LxGenICamLib {

std::string ExactFloatText(double value) {
    // Enough for the longest shortest form of a double ("-2.2250738585072014e-308").
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

std::string ExactValueText(GenApi::IValue& feature) {
    // The kind first: a failed cast costs as much as the rest of a save's work on a record.
    GenApi::INode* node = feature.GetNode();
    if (node && node->GetPrincipalInterfaceType() == GenApi::intfIFloat)
        if (auto* number = dynamic_cast<GenApi::IFloat*>(&feature))
            return ExactFloatText(number->GetValue(false, false));
    return feature.ToString(false, false).c_str();
}

}  // namespace LxGenICamLib
