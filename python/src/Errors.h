#pragma once

// Failures become exceptions of lxgenicam's classes (lxgenicam/_errors.py picks the class from
// the result code, and for the engine's errors from the kind of exception it names).

#include <string>
#include <vector>

#include "LxResult.h"

namespace LxPython {

// What kind of failure, beyond what the result's code says.
enum class Failure {
    FromResult,  // the class of the result's code (and of the engine's exception kind)
    Closed,      // the camera was closed
    NotFound,    // no feature of that name
    WrongType,   // a Python value of the wrong type for the feature
    OutOfRange,  // a Python value that no feature of the kind can take
};

// Sets the exception and throws pybind11::error_already_set. message is what str() of the
// exception says; feature names the feature concerned ("" for none). Needs the interpreter lock.
[[noreturn]] void RaiseError(const LxResult& result, const std::string& message, const std::string& feature,
                             Failure failure = Failure::FromResult);
// The same for a failed operation, what says what was tried ("cannot set Width to 5000"); the
// exception's text goes on with the cause that the result's description gives.
[[noreturn]] void RaiseFailed(const LxResult& result, const std::string& what, const std::string& feature);

// Raises SettingsError: settings that could not be saved or put back, one text each.
[[noreturn]] void RaiseSettingsError(const std::string& message, const std::vector<std::string>& problems);

// The name of a result code of the library or of the GigE Vision port ("TIMEOUT", ...).
const char* CodeName(int32_t code);

// Looks up the classes once, when the module is imported.
void InitErrors();

}  // namespace LxPython
