#pragma once

#include <exception>

// Log helpers shared by the two halves of NodeMapFactory.
namespace LxGenICamLib {
const char* const kFactorySource = "Libraries/LxGenICam/NodeMapFactory";

// The text of the exception being handled: a GenICam exception's description, a standard
// exception's what(), or a fixed text for anything else. Only for use inside a handler, while
// the exception (and so the text) is alive.
inline const char* CurrentExceptionText() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace LxGenICamLib

// Logs one line when the factory's logger exists and has the priority enabled.
#define LX_FACTORY_LOG(level, function, ...)                                     \
    do {                                                                         \
        if (logger && logger->IsPriorityEnabled(level))                          \
            logger->Log(level, ::LxGenICamLib::kFactorySource, __LINE__,         \
                        "LxGenICamLib::NodeMapFactory::" function, __VA_ARGS__); \
    } while (0)
