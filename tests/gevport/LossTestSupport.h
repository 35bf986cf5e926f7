#pragma once

// What the tests of the road over a lossy link share: the values of every readable parameter, to
// be compared with those of a link without loss.
#include <map>
#include <string>

#include "LxGenICam.h"
#include "LxResult.h"

namespace GevTest {

// Every readable parameter's value as text; a failed read gives its description instead, which
// compares unequal to any value.
inline std::map<std::string, std::string> ReadableValues(const LxGenParameterArray& parameters) {
    std::map<std::string, std::string> values;
    for (uint32_t i = 0; i < parameters.GetCount(); ++i) {
        LxGenParameter* parameter = parameters.Get(i);
        if (!parameter || !parameter->IsReadable())
            continue;
        LxString value;
        const LxResult result = parameter->ToString(value);
        values[parameter->GetName().str()] =
            result.IsOK() ? value.str() : "failed: " + result.GetDescription().str();
    }
    return values;
}

}  // namespace GevTest
