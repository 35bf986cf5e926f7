#pragma once

#include <cstddef>
#include <string>

// Log helpers shared by the save and load halves of Persistence.
namespace LxGenICamLib {
const char* const kPersistenceSource = "Libraries/LxGenICam/Persistence";

// Shown length of a value in log lines: at most 64 bytes, not ending inside a UTF-8 character.
size_t PersistenceLogLength(const std::string& text);
}  // namespace LxGenICamLib

// Logs one line when the persistence object's logger exists and has the priority enabled.
#define LX_PERSISTENCE_LOG(level, function, ...)                              \
    do {                                                                      \
        if (logger && logger->IsPriorityEnabled(level))                       \
            logger->Log(level, ::LxGenICamLib::kPersistenceSource, __LINE__,  \
                        "LxGenICamLib::Persistence::" function, __VA_ARGS__); \
    } while (0)
