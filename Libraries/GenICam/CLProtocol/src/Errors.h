#pragma once

#include <string>

#include "GCBase/GCException.h"
#include "QoUtilsLib/Result.h"

namespace CLProtocol {

// printf-style texts, as the rest of the project makes them.
using QoUtilsLib::Format;

// Raises exception type E with a description in the engine's form ("<message> : <type> thrown").
template <class E>
[[noreturn]] void Throw(const std::string& message) {
    E probe("");
    throw E(
        GenICam::GenericException::Compose(message, probe.GetType(), std::string(), std::string()).c_str());
}

}  // namespace CLProtocol
