#include "SourcesResources.h"

#include <dlfcn.h>
#include <link.h>

namespace LxGenICamLib {

bool SourcesFindResource(void* module, uint32_t type, uint32_t identifier, const unsigned char*& bytes,
                         uint64_t& size) {
    bytes = nullptr;
    size = 0;
    void* handle = module ? module : ::dlopen(nullptr, RTLD_NOW);
    if (!handle)
        return false;
    bool found = false;
    void* symbol = ::dlsym(handle, kResourceTableSymbol);
    // dlsym also searches the module's dependencies: only a table inside the module itself counts.
    struct link_map* moduleMap = nullptr;
    struct link_map* symbolMap = nullptr;
    Dl_info info;
    if (symbol && ::dlinfo(handle, RTLD_DI_LINKMAP, &moduleMap) == 0 &&
        ::dladdr1(symbol, &info, reinterpret_cast<void**>(&symbolMap), RTLD_DL_LINKMAP) && symbolMap &&
        symbolMap == moduleMap) {
        const LxGenICamResourceTable* table = static_cast<const LxGenICamResourceTable*>(symbol);
        if (table->version == kResourceTableVersion && table->entries) {
            for (uint32_t i = 0; i < table->count; ++i) {
                const LxGenICamResource& entry = table->entries[i];
                if (entry.type == type && entry.identifier == identifier && entry.bytes) {
                    bytes = entry.bytes;
                    size = entry.size;
                    found = true;
                    break;
                }
            }
        }
    }
    if (!module)
        ::dlclose(handle);
    return found;
}

}  // namespace LxGenICamLib
