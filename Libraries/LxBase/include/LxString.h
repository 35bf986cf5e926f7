#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"

// The public text type: an 8-bit (UTF-8) character string that is always zero-terminated.
class LX_EXPORT LxString {
public:
    LxString() = default;
    LxString(const char* text) : m_text(text ? text : "") {}
    LxString(const std::string& text) : m_text(text) {}
    LxString(const LxString&) = default;
    LxString(LxString&&) noexcept = default;
    virtual ~LxString() = default;

    LxString& operator=(const LxString&) = default;
    LxString& operator=(LxString&&) noexcept = default;
    LxString& operator=(const char* text) {
        m_text = text ? text : "";
        return *this;
    }
    LxString& operator+=(const LxString& other) {
        m_text += other.m_text;
        return *this;
    }
    LxString& operator+=(const char* text) {
        if (text)
            m_text += text;
        return *this;
    }

    bool operator==(const LxString& other) const { return m_text == other.m_text; }
    bool operator!=(const LxString& other) const { return m_text != other.m_text; }
    bool operator<(const LxString& other) const { return m_text < other.m_text; }

    // Without these, comparing with a literal is ambiguous (the const char* conversion offers the
    // built-in pointer comparison), and "text" == s would compare addresses. A null text equals "".
    friend bool operator==(const LxString& left, const char* right) {
        return left.m_text == (right ? right : "");
    }
    friend bool operator==(const char* left, const LxString& right) { return right == left; }
    friend bool operator!=(const LxString& left, const char* right) { return !(left == right); }
    friend bool operator!=(const char* left, const LxString& right) { return !(right == left); }

    const char* GetAscii() const { return m_text.c_str(); }
    operator const char*() const { return m_text.c_str(); }
    uint32_t GetLength() const { return static_cast<uint32_t>(m_text.size()); }
    bool IsEmpty() const { return m_text.empty(); }
    const std::string& str() const { return m_text; }

private:
    std::string m_text;
};

inline LxString operator+(LxString left, const LxString& right) {
    left += right;
    return left;
}
