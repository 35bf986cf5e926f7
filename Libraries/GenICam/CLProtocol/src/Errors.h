#pragma once

#include <string>

#include "GCBase/GCException.h"

namespace CLProtocol {

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Raises exception type E with a description in the engine's form ("<message> : <type> thrown").
template <class E>
[[noreturn]] void Throw(const std::string& message) {
    E probe("");
    throw E(
        GenICam::GenericException::Compose(message, probe.GetType(), std::string(), std::string()).c_str());
}

}  // namespace CLProtocol
