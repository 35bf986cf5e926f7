#pragma once

#include <string>

#include "LxResult.h"

namespace LxGenTLLib {

// A description's URL as a producer gives it (local:[///]NAME;ADDRESS;LENGTH, file:///PATH or
// http://HOST/PATH, each with an optional ?SchemaVersion=x.y.z) in the form the library's node
// map factory reads: local:NAME;ADDRESS;LENGTH, file:PATH (percent escapes decoded), or the HTTP
// URL as it is. INVALID_PARAMETER for another scheme or a malformed URL.
LxResult ToLibraryLocation(const std::string& url, std::string& location);

}  // namespace LxGenTLLib
