#pragma once

#include <string>

#include "GenTLAbi.h"

namespace LxSoftProducer {

// Records the error of the calling thread, for GCGetLastError, and returns its code.
GenTLAbi::GC_ERROR Fail(GenTLAbi::GC_ERROR code, const std::string& text) noexcept;
// The calling thread's last error: its code and text.
GenTLAbi::GC_ERROR LastErrorCode();
std::string LastErrorText();

}  // namespace LxSoftProducer
