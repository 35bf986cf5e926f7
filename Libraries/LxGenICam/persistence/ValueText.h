#pragma once

#include <string>

namespace GenApi {
struct IValue;
}

namespace LxGenICamLib {

// The shortest text that reads back as the same double. What is kept of a float to be put back
// later (a settings file, a saved state) must be this, not the display text, which carries only
// the description's display precision: 12345.678 shows as 12345.7.
std::string ExactFloatText(double value);

// The text of a feature's value that puts back exactly that value: floats by ExactFloatText,
// everything else as the node map writes it. Read without verification, the cache allowed.
std::string ExactValueText(GenApi::IValue& feature);

}  // namespace LxGenICamLib
