#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LxResult.h"

namespace GenApi {
struct IPort;
}

namespace LxDevicesLib {

// Reads a whole file; false (with errno set) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes);

// Whether the text is a location URL (local:, http:, https:, file:) rather than a file name.
bool IsLocationURL(const std::string& text);

// The bytes a location points to, as retrieved: files directly, device memory (through the port,
// reads rounded up to whole words where its device needs it) and HTTP through the node map factory.
LxResult RetrieveDescription(const std::string& location, GenApi::IPort* port, std::vector<uint8_t>& bytes);

}  // namespace LxDevicesLib
