#include "XMLLocationURL.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "LxResultCodes.h"
#include "QoUtilsLib/Logger.h"

namespace LxGenICamLib {

const std::string XMLLocationURL::kLocal = "local";
const std::string XMLLocationURL::kHttp = "http";
const std::string XMLLocationURL::kFile = "file";

namespace {

const char* const kSource = "Libraries/LxGenICam/XMLLocationURL";
const char* const kParse = "LxGenICamLib::XMLLocationURL::Parse";

// Maximal runs of characters other than the separator; no empty tokens.
std::vector<std::string> Tokens(const std::string& text, char separator) {
    std::vector<std::string> tokens;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            tokens.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

std::string LowerAscii(const std::string& text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string Extension(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    return LowerAscii(fileName.substr(dot + 1));
}

// "%llx": white space, an optional 0x prefix, hex digits as far as they go; false without a digit.
bool ReadHex(const std::string& token, uint64_t& value) {
    unsigned long long number = 0;
    if (std::sscanf(token.c_str(), "%llx", &number) != 1)
        return false;
    value = number;
    return true;
}

std::string From(const std::string& text, size_t position) {
    return text.size() > position ? text.substr(position) : std::string();
}

}  // namespace

// The whole parse is guarded: nothing, not even a failed allocation, escapes to the caller.
QoUtilsLib::Result XMLLocationURL::Parse(const std::string& text) try {
    url = text;
    address = 0;
    length = 0;
    fileName.clear();
    repositoryToken1.clear();
    repositoryToken2.clear();

    QoUtilsLib::Logger logger("LxGenICamLib", 0);
    const std::string lower = LowerAscii(text);

    if (lower.compare(0, kLocal.size(), kLocal) == 0) {
        // The word and one separator character are skipped.
        std::vector<std::string> tokens = Tokens(From(text, kLocal.size() + 1), ';');
        if (tokens.size() != 3)
            return logger.LogResult(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, kParse,
                                    "Local URL not formatted as expected: invalid token count");
        fileName = tokens[0];
        extension = Extension(fileName);
        type = LOCAL;
        if (!ReadHex(tokens[1], address))
            return logger.LogResult(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, kParse,
                                    "Unable to extract address from local URL");
        if (!ReadHex(tokens[2], length))
            return logger.LogResult(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, kParse,
                                    "Unable to extract length (byte count) from local URL");
    } else if (lower.compare(0, kHttp.size(), kHttp) == 0) {
        std::vector<std::string> tokens = Tokens(text, '/');
        if (tokens.size() <= 2)
            return logger.LogResult(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, kParse,
                                    "Unable to extract file name from URL");
        fileName = tokens.back();
        extension = Extension(fileName);
        type = HTTP;
    } else if (lower.compare(0, kFile.size(), kFile) == 0) {
        fileName = From(text, kFile.size() + 1);
        extension = Extension(fileName);
        type = FILE;
    } else {
        // Anything else is taken for the repository form; "repository" plus one separator is skipped.
        static const size_t kRepositoryWord = 10;
        if (text.size() < kRepositoryWord + 3)
            return logger.LogResult(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, kParse,
                                    "Could not parse URL");
        std::vector<std::string> tokens = Tokens(From(text, kRepositoryWord + 1), ';');
        if (tokens.size() != 2)
            return logger.LogResult(LxResultCode::INVALID_PARAMETER, kSource, __LINE__, kParse,
                                    "Repository URL not formatted as expected: invalid token count");
        repositoryToken1 = tokens[0];
        repositoryToken2 = tokens[1];
        fileName = tokens[0] + tokens[1] + ".xml";
        type = REPOSITORY;
    }
    return QoUtilsLib::Result(LxResultCode::OK);
} catch (const std::exception& e) {
    return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "Could not parse URL: %s", e.what());
} catch (...) {
    return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "Could not parse URL");
}

}  // namespace LxGenICamLib
