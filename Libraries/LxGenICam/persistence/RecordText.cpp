#include "RecordText.h"

#include <cstring>

namespace LxGenICamLib {
namespace RecordText {

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

// Length of the well-formed UTF-8 character at text[at] (a byte of 0x80 or more), or 0.
size_t Utf8Length(const unsigned char* text, size_t at, size_t length) {
    const unsigned char lead = text[at];
    size_t count;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        else if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (length - at < count || text[at + 1] < low || text[at + 1] > high)
        return 0;
    for (size_t i = 2; i < count; ++i)
        if ((text[at + i] & 0xC0) != 0x80)
            return 0;
    return count;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool Unescape(const char* text, size_t length, std::string& out, std::string& reason) {
    out.clear();
    out.reserve(length);
    for (size_t at = 0; at < length; ++at) {
        const char c = text[at];
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        if (++at == length) {
            reason = "the line ends inside an escape";
            return false;
        }
        switch (text[at]) {
            case '\\':
                out.push_back('\\');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 'x': {
                if (length - at < 3) {
                    reason = "the line ends inside an escape";
                    return false;
                }
                const int high = HexValue(text[at + 1]);
                const int low = HexValue(text[at + 2]);
                if (high < 0 || low < 0) {
                    reason = "\\x is not followed by two hexadecimal digits";
                    return false;
                }
                out.push_back(static_cast<char>(high * 16 + low));
                at += 2;
                break;
            }
            default: {
                reason = "unknown escape \\";
                const unsigned char e = static_cast<unsigned char>(text[at]);
                if (e >= 0x20 && e < 0x7F) {
                    reason.push_back(static_cast<char>(e));
                } else {
                    reason += "x";
                    reason.push_back(kHexDigits[e >> 4]);
                    reason.push_back(kHexDigits[e & 15]);
                }
                return false;
            }
        }
    }
    return true;
}

}  // namespace

void AppendEscaped(const std::string& text, std::string& out) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    size_t at = 0;
    while (at < length) {
        // Plain printable ASCII runs are copied at once.
        size_t run = at;
        while (run < length && bytes[run] >= 0x20 && bytes[run] < 0x7F && bytes[run] != '\\')
            ++run;
        out.append(text, at, run - at);
        at = run;
        if (at == length)
            break;
        const unsigned char c = bytes[at];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c >= 0x80) {
                    const size_t character = Utf8Length(bytes, at, length);
                    // U+FEFF would be taken for a byte order mark at the start of a file.
                    const bool byteOrderMark =
                        character == 3 && c == 0xEF && bytes[at + 1] == 0xBB && bytes[at + 2] == 0xBF;
                    if (character && !byteOrderMark) {
                        out.append(text, at, character);
                        at += character;
                        continue;
                    }
                }
                out += "\\x";
                out.push_back(kHexDigits[c >> 4]);
                out.push_back(kHexDigits[c & 15]);
        }
        ++at;
    }
}

bool ParseLine(const char* line, size_t length, std::string& name, std::string& value, std::string& reason) {
    if (std::memchr(line, '\0', length)) {
        reason = "the line holds a NUL byte";
        return false;
    }
    const char* tab = static_cast<const char*>(std::memchr(line, '\t', length));
    if (!tab) {
        reason = "no tab between name and value";
        return false;
    }
    const size_t nameLength = static_cast<size_t>(tab - line);
    return Unescape(line, nameLength, name, reason) &&
           Unescape(tab + 1, length - nameLength - 1, value, reason);
}

}  // namespace RecordText
}  // namespace LxGenICamLib
