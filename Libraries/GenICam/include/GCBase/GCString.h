#pragma once

#include <string>
#include <vector>

#include "LxExport.h"

namespace GenICam {

// The engine's text type: a std::string that can also be built from a null pointer.
class LX_EXPORT gcstring : public std::string {
public:
    gcstring() = default;
    gcstring(const char* text) : std::string(text ? text : "") {}
    gcstring(const char* text, size_t length) : std::string(text ? text : "", text ? length : 0) {}
    gcstring(const std::string& text) : std::string(text) {}
    gcstring(std::string&& text) : std::string(std::move(text)) {}
    gcstring(size_t count, char c) : std::string(count, c) {}
};

class LX_EXPORT gcstring_vector : public std::vector<gcstring> {
public:
    using std::vector<gcstring>::vector;
};

}  // namespace GenICam
