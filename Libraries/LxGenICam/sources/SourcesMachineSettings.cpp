#include "SourcesMachineSettings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace LxGenICamLib {

namespace {

std::string Lower(const std::string& text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string TrimBlanks(const std::string& text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Registry editors write UTF-16LE with a byte order mark; everything else is taken as UTF-8.
std::string ToUtf8(const std::string& raw) {
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE) {
        std::string out;
        size_t i = 2;
        auto unit = [&raw](size_t at) {
            return static_cast<uint32_t>(static_cast<unsigned char>(raw[at])) |
                   (static_cast<uint32_t>(static_cast<unsigned char>(raw[at + 1])) << 8);
        };
        while (i + 1 < raw.size()) {
            uint32_t code = unit(i);
            i += 2;
            if (code >= 0xD800 && code < 0xDC00 && i + 1 < raw.size()) {
                uint32_t low = unit(i);
                if (low >= 0xDC00 && low < 0xE000) {
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            AppendUtf8(out, code);
        }
        return out;
    }
    if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return raw.substr(3);
    return raw;
}

// Reads a quoted text starting at text[at] == '"'; at ends after the closing quote.
bool ReadQuoted(const std::string& text, size_t& at, std::string& value) {
    value.clear();
    if (at >= text.size() || text[at] != '"')
        return false;
    for (++at; at < text.size(); ++at) {
        char c = text[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c == '\\' && at + 1 < text.size())
            c = text[++at];
        value += c;
    }
    return false;
}

}  // namespace

std::string SourcesMachineSettings::DefaultFileName() {
    const char* name = std::getenv("LXGENICAM_MACHINE_SETTINGS");
    if (name && *name)
        return name;
    return "/etc/LxGenICam/machine.reg";
}

SourcesMachineSettings::ValueKind SourcesMachineSettings::Read(const std::string& exportText,
                                                               const std::string& key,
                                                               const std::string& valueName,
                                                               std::string& text) {
    const std::string text8 = ToUtf8(exportText);
    const std::string wantedKey = Lower(key);
    const std::string wantedName = Lower(valueName);
    ValueKind kind = Missing;
    std::string found;
    bool inKey = false;
    size_t start = 0;
    while (start < text8.size()) {
        size_t end = text8.find('\n', start);
        if (end == std::string::npos)
            end = text8.size();
        const std::string line = TrimBlanks(text8.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            std::string section = close == std::string::npos ? line.substr(1) : line.substr(1, close - 1);
            // "[-KEY]" deletes the key.
            if (!section.empty() && section[0] == '-') {
                if (Lower(section.substr(1)) == wantedKey)
                    kind = Missing;
                inKey = false;
                continue;
            }
            inKey = Lower(TrimBlanks(section)) == wantedKey;
            continue;
        }
        if (!inKey || line[0] != '"')
            continue;
        size_t at = 0;
        std::string name;
        if (!ReadQuoted(line, at, name) || Lower(name) != wantedName)
            continue;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (at >= line.size() || line[at] != '=')
            continue;
        ++at;
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::string value;
        if (at < line.size() && line[at] == '"') {
            if (ReadQuoted(line, at, value)) {
                kind = PlainString;
                found = value;
            } else {
                kind = OtherType;
            }
        } else if (line.compare(at, std::string::npos, "-") == 0) {
            kind = Missing;  // "Name"=- deletes the value
        } else {
            kind = OtherType;  // dword:, hex:, hex(n): ...
        }
    }
    if (kind == PlainString)
        text = found;
    return kind;
}

SourcesMachineSettings::ValueKind SourcesMachineSettings::ReadFile(const std::string& fileName,
                                                                   const std::string& key,
                                                                   const std::string& valueName,
                                                                   std::string& text) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return Missing;
    std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return Missing;
    return Read(raw, key, valueName, text);
}

}  // namespace LxGenICamLib
