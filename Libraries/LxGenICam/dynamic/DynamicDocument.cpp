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
    Grow(0);
}

void DynamicDocument::Grow(size_t length) {
    // Four times the room, without filling it: a description is written once and grows to
    // megabytes, so copying less often pays for the room left unused (never touched, so never
    // paged in).
    size_t capacity = m_capacity ? m_capacity * 4 : 65536;
    while (capacity - m_size < length)
        capacity *= 4;
    std::unique_ptr<char[]> data(new char[capacity + 1]);
    if (m_size)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
}

const char* DynamicDocument::CText() const {
    m_data[m_size] = '\0';
    return m_data.get();
}

DynamicDocument& DynamicDocument::operator<<(int64_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Append(digits, static_cast<size_t>(end.ptr - digits));
    return *this;
}

DynamicDocument& DynamicDocument::operator<<(uint64_t value) {
    char digits[24];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    Append(digits, static_cast<size_t>(end.ptr - digits));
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
    Append(digits, static_cast<size_t>(end.ptr - digits));
    return *this;
}

void DynamicDocument::Hex(uint64_t value, int width, bool capitals) {
    const char* const letters = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[32];
    int count = 0;
    do {
        digits[sizeof digits - 1 - count++] = letters[value & 0xF];
        value >>= 4;
    } while (value);
    while (count < width && count < static_cast<int>(sizeof digits))
        digits[sizeof digits - 1 - count++] = '0';
    Append(digits + sizeof digits - count, static_cast<size_t>(count));
}

void DynamicDocument::Address(uint64_t address) {
    m_capitals = true;
    Hex(address, 0, true);
}

void DynamicDocument::PortId(int64_t id) {
    Hex(static_cast<uint64_t>(id), 8, m_capitals);
}

void DynamicDocument::Formula(const std::string& formula) {
    size_t start = 0;
    for (size_t i = 0; i < formula.size(); ++i) {
        const char c = formula[i];
        if (c != '&' && c != '>' && c != '<')
            continue;
        Append(formula.data() + start, i - start);
        if (c == '&')
            *this << "&amp;";
        else if (c == '>')
            *this << "&gt;";
        else
            *this << "&lt;";
        start = i + 1;
    }
    Append(formula.data() + start, formula.size() - start);
}

std::string_view DynamicDocument::VisibilityName(uint32_t code) {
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

namespace {

// The display name of name in category, written to out, which has room for twice the name's
// length plus 11 bytes (a space at most before each character, or "GigE Vision").
size_t MakeDisplayName(std::string_view name, std::string_view category, char* out) {
    std::string_view words = name;
    if (!category.empty()) {
        const size_t slash = category.rfind('\\');
        const std::string_view last = slash == std::string_view::npos ? category : category.substr(slash + 1);
        // The category's first word, which features in it often repeat at their start.
        std::string_view prefix;
        if (last == "GigEVision") {
            prefix = "Gev";
        } else if (!last.empty()) {
            size_t end = 1;
            while (end < last.size() && !IsCapital(last[end]))
                ++end;
            prefix = last.substr(0, end);
        }
        if (prefix.size() < words.size() && prefix != "Acquisition" && prefix != "Source" &&
            words.substr(0, prefix.size()) == prefix)
            words.remove_prefix(prefix.size());
    }
    if (words == "GigEVision") {
        std::memcpy(out, "GigE Vision", 11);
        return 11;
    }

    enum class State { Start, Small, Capital, Other };
    State state = State::Start;
    char* const start = out;
    for (size_t i = 0; i < words.size(); ++i) {
        const char c = words[i];
        if (c == '_') {
            *out++ = ' ';
        } else if (IsSmall(c)) {
            *out++ = c;
            state = State::Small;
        } else if (IsCapital(c)) {
            const bool wordStarts =
                state == State::Small || state == State::Other ||
                (state == State::Capital && i + 1 < words.size() && IsSmall(words[i + 1]));
            if (wordStarts)
                *out++ = ' ';
            *out++ = c;
            state = State::Capital;
        } else {
            if (state == State::Small || state == State::Capital)
                *out++ = ' ';
            *out++ = c;
            state = State::Other;
        }
    }
    return static_cast<size_t>(out - start);
}

}  // namespace

std::string DynamicDocument::DisplayName(std::string_view name, std::string_view category) {
    std::string result(2 * name.size() + 11, '\0');
    result.resize(MakeDisplayName(name, category, &result[0]));
    return result;
}

void DynamicDocument::DisplayNameOf(std::string_view name, std::string_view category) {
    const size_t room = 2 * name.size() + 11;
    if (room > m_capacity - m_size)
        Grow(room);
    m_size += MakeDisplayName(name, category, m_data.get() + m_size);
}

}  // namespace LxGenICamLib
