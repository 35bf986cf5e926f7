#include "DescriptionRetrieval.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "NodeMapFactory.h"
#include "XMLLocationURL.h"

namespace LxDevicesLib {

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsLocationURL(const std::string& text) {
    std::string lower;
    for (char c : text.substr(0, 6))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.compare(0, 6, "local:") == 0 || lower.compare(0, 5, "http:") == 0 ||
           lower.compare(0, 6, "https:") == 0 || lower.compare(0, 5, "file:") == 0;
}

LxResult RetrieveDescription(const std::string& location, GenApi::IPort* port, std::vector<uint8_t>& bytes) {
    LxGenICamLib::XMLLocationURL url;
    if (!url.Parse(location).IsOK())
        return LxResult(LxResultCode::INVALID_PARAMETER, "cannot parse the location " + location);
    if (url.type == LxGenICamLib::XMLLocationURL::FILE) {
        if (ReadWholeFile(url.fileName, bytes))
            return LxResult();
        return LxResult(LxResultCode::CANNOT_OPEN_FILE,
                        "cannot read " + url.fileName + ": " + std::strerror(errno));
    }
    // The factory saves what it retrieves to a file; the bytes are read back from there.
    char temporary[] = "/tmp/lxgenicam-xml-XXXXXX";
    const int fd = mkstemp(temporary);
    if (fd < 0)
        return LxResult(LxResultCode::GENERIC_ERROR,
                        std::string("cannot make a temporary file: ") + std::strerror(errno));
    close(fd);
    LxGenICamLib::NodeMapFactory factory;
    QoUtilsLib::Result result = factory.SaveToFile(location, temporary, port, true);
    const bool read = result.IsOK() && ReadWholeFile(temporary, bytes);
    std::remove(temporary);
    // The factory writes an HTTP body with the zero byte its buffer counts after it, which is no
    // part of the description.
    if (read && url.type == LxGenICamLib::XMLLocationURL::HTTP && !bytes.empty() && bytes.back() == 0)
        bytes.pop_back();
    if (read)
        return LxResult();
    return LxResult(
        LxResultCode::XML_RETRIEVAL_ERROR,
        "cannot retrieve " + location + ": " + (result.GetMessage() ? result.GetMessage() : "read failed"));
}

}  // namespace LxDevicesLib
