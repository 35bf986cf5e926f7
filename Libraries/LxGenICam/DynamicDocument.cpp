#include "DynamicDocument.h"

#include <charconv>

namespace LxGenICamLib {

namespace {

bool IsSmall(char c) {
    return c >= 'a' && c <= 'z';
}

bool IsCapital(char c) {
    return c >= 'A' && c <= 'Z';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

DynamicDocument::DynamicDocument() {
    m_text.reserve(4096);
}

DynamicDocument& DynamicDocument::operator<<(int64_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, end.ptr);
    return *this;
}

DynamicDocument& DynamicDocument::operator<<(uint64_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, end.ptr);
    return *this;
}

DynamicDocument& DynamicDocument::operator<<(double value) {
    // What an output stream writes by default: %g with precision 6 (%G once capitals are on).
    char digits[32];
    const std::to_chars_result end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 6);
    if (m_capitals)
        for (char* c = digits; c != end.ptr; ++c)
            if (IsSmall(*c))
                *c = static_cast<char>(*c - 'a' + 'A');
    m_text.append(digits, end.ptr);
    return *this;
}

void DynamicDocument::Hex(uint64_t value, int width, bool capitals) {
    const char* const letters = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = letters[value & 0xF];
        value >>= 4;
    } while (value);
    for (int fill = count; fill < width; ++fill)
        m_text += '0';
    while (count)
        m_text += digits[--count];
}

void DynamicDocument::Address(uint64_t address) {
    m_capitals = true;
    Hex(address, 0, true);
}

void DynamicDocument::PortId(int64_t id) {
    Hex(static_cast<uint64_t>(id), 8, m_capitals);
}

void DynamicDocument::Formula(const std::string& formula) {
    for (char c : formula) {
        switch (c) {
            case '&':
                m_text += "&amp;";
                break;
            case '>':
                m_text += "&gt;";
                break;
            case '<':
                m_text += "&lt;";
                break;
            default:
                m_text += c;
        }
    }
}

const char* DynamicDocument::VisibilityName(uint32_t code) {
    switch (code) {
        case 1:
            return "Expert";
        case 2:
            return "Guru";
        case 3:
            return "Invisible";
        default:
            return "Beginner";
    }
}

std::string DynamicDocument::SmallHex(uint64_t value) {
    char digits[17];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value, 16);
    return std::string(digits, end.ptr);
}

std::string DynamicDocument::Cleaned(const std::string& text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (char c : text)
        if (IsSmall(c) || IsCapital(c) || IsDigit(c) || c == '_')
            cleaned += c;
    return cleaned;
}

std::string DynamicDocument::DisplayName(const std::string& name, const std::string& category) {
    std::string words = name;
    if (!category.empty()) {
        const size_t slash = category.rfind('\\');
        const std::string last = slash == std::string::npos ? category : category.substr(slash + 1);
        // The category's first word, which features in it often repeat at their start.
        std::string prefix;
        if (last == "GigEVision") {
            prefix = "Gev";
        } else if (!last.empty()) {
            size_t end = 1;
            while (end < last.size() && !IsCapital(last[end]))
                ++end;
            prefix = last.substr(0, end);
        }
        if (prefix.size() < words.size() && prefix != "Acquisition" && prefix != "Source" &&
            words.compare(0, prefix.size(), prefix) == 0)
            words.erase(0, prefix.size());
    }
    if (words == "GigEVision")
        return "GigE Vision";

    enum class State { Start, Small, Capital, Other };
    State state = State::Start;
    std::string result;
    result.reserve(words.size() + 8);
    for (size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        if (c == '_') {
            result += ' ';
        } else if (IsSmall(c)) {
            result += c;
            state = State::Small;
        } else if (IsCapital(c)) {
            const bool wordStarts =
                state == State::Small || state == State::Other ||
                (state == State::Capital && i + 1 < words.size() && IsSmall(words[i + 1]));
            if (wordStarts)
                result += ' ';
            result += c;
            state = State::Capital;
        } else {
            if (state == State::Small || state == State::Capital)
                result += ' ';
            result += c;
            state = State::Other;
        }
    }
    return result;
}

}  // namespace LxGenICamLib
