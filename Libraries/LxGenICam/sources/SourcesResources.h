#pragma once

#include <cstdint>

// Resources embedded in a library or program by the CMake function lx_add_resource: the module
// exports one table under the symbol LxGenICamResources.
extern "C" {
struct LxGenICamResource {
    uint32_t type;
    uint32_t identifier;
    const unsigned char* bytes;
    uint64_t size;
};

struct LxGenICamResourceTable {
    uint32_t version;  // kResourceTableVersion
    uint32_t count;
    const LxGenICamResource* entries;
};
}

namespace LxGenICamLib {

const char* const kResourceTableSymbol = "LxGenICamResources";
const uint32_t kResourceTableVersion = 1;

// The bytes of the module's own resource of that type and identifier. The module is a dlopen
// handle, or null for the main program. False when the module exports no table of its own or
// the table has no such resource.
bool SourcesFindResource(void* module, uint32_t type, uint32_t identifier, const unsigned char*& bytes,
                         uint64_t& size);

}  // namespace LxGenICamLib
