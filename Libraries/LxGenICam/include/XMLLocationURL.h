#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace LxGenICamLib {

// A device's XML location text split into the fields needed to fetch the XML:
//   local:NAME;ADDRESS;LENGTH   XML in device memory (hexadecimal address and byte count)
//   http://server/path/NAME     XML on a web server (https included)
//   file:NAME                   XML in a file
//   repository:PART1;PART2      older repository form
// The scheme word is matched without regard to case; the fields keep the case of the text.
class LX_EXPORT XMLLocationURL {
public:
    enum Type : int32_t { LOCAL = 0, HTTP = 1, FILE = 2, REPOSITORY = 3 };

    XMLLocationURL() = default;
    virtual ~XMLLocationURL() = default;

    // Classifies the text and fills the fields. OK, or INVALID_PARAMETER with a message (logged).
    // The fields are worth reading whatever the result.
    QoUtilsLib::Result Parse(const std::string& text);

    int32_t type = -1;  // -1 until a parse classifies the text
    uint64_t address = 0;
    uint64_t length = 0;
    std::string fileName;
    std::string extension;  // lower-case text after the last "." of fileName
    std::string repositoryToken1;
    std::string repositoryToken2;
    std::string url;  // the text last given to Parse

    static const std::string kLocal;
    static const std::string kHttp;
    static const std::string kFile;
};

}  // namespace LxGenICamLib
