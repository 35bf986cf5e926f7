#include "LocationURL.h"

#include <cctype>

#include "LxResultCodes.h"

namespace LxGenTLLib {
namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return Lower(text.substr(0, start.size())) == start;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool Unescape(const std::string& text, std::string& plain) {
    plain.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            plain += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return false;
        const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0)
            return false;
        plain += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

LxResult Malformed(const std::string& url, const char* why) {
    return LxResult(LxResultCode::INVALID_PARAMETER, "the description URL '" + url + "' " + why);
}

}  // namespace

LxResult ToLibraryLocation(const std::string& url, std::string& location) {
    // The schema version the description follows is no part of where it is.
    std::string text = url;
    const size_t query = Lower(text).find("?schemaversion=");
    if (query != std::string::npos)
        text.resize(query);
    if (StartsWith(text, "local:")) {
        std::string rest = text.substr(6);
        while (!rest.empty() && rest[0] == '/')
            rest.erase(0, 1);
        if (rest.find(';') == std::string::npos)
            return Malformed(url, "names no address and length");
        location = "local:" + rest;
        return LxResult();
    }
    if (StartsWith(text, "file:")) {
        std::string path = text.substr(5);
        if (path.compare(0, 2, "//") == 0) {
            // file://HOST/PATH: only this machine's files are read.
            const size_t slash = path.find('/', 2);
            const std::string host = slash == std::string::npos ? path.substr(2) : path.substr(2, slash - 2);
            if (!host.empty() && Lower(host) != "localhost")
                return Malformed(url, "names a file on another machine");
            path = slash == std::string::npos ? std::string() : path.substr(slash);
        }
        std::string plain;
        if (path.empty() || !Unescape(path, plain))
            return Malformed(url, "names no file");
        location = "file:" + plain;
        return LxResult();
    }
    if (StartsWith(text, "http:") || StartsWith(text, "https:")) {
        location = text;
        return LxResult();
    }
    return Malformed(url, "has a scheme other than local:, file: and http:");
}

}  // namespace LxGenTLLib
