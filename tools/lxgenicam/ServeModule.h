#pragma once

// The serve command lives in a module of its own, lxgenicam-serve.so, that the tool loads only
// when the command runs: the HTTP server, with the TLS and compression libraries it brings,
// stays out of the start of every other command. The module uses the tool's own classes, so the
// two must come from the same build: the tool checks the module's version before calling it.
#include <string>
#include <vector>

#include "LxExport.h"

namespace LxTool {
class Session;
}

extern "C" {
// The serve command, as RunServe.
LX_EXPORT int lxgenicam_serve(LxTool::Session& session, const std::vector<std::string>& args);
// The version of the build the module comes from.
LX_EXPORT const char* lxgenicam_serve_version();
}
