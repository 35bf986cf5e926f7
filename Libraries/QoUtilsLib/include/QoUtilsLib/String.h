#pragma once

#include <string>
#include <vector>

#include "LxExport.h"

namespace QoUtilsLib {

// Text helpers for paths and environment values (UTF-8 on this platform).
class LX_EXPORT String {
public:
    String() = default;
    String(const char* text) : m_text(text ? text : "") {}
    String(const std::string& text) : m_text(text) {}

    const char* c_str() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    size_t size() const { return m_text.size(); }
    bool empty() const { return m_text.empty(); }
    String& operator+=(const String& other) {
        m_text += other.m_text;
        return *this;
    }
    bool operator==(const String& other) const { return m_text == other.m_text; }

    static std::string ToLower(const std::string& text);
    static std::string Trim(const std::string& text);
    static std::vector<std::string> Split(const std::string& text, char separator);
    static bool StartsWith(const std::string& text, const std::string& prefix);
    static bool EndsWith(const std::string& text, const std::string& suffix);

private:
    std::string m_text;
};

}  // namespace QoUtilsLib
