#include "QoUtilsLib/SharedLibrary.h"

#include <dlfcn.h>

namespace QoUtilsLib {

bool SharedLibrary::Load() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_loaded)
        return true;
    void* handle = ::dlopen(m_fileName, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        m_error = std::string("cannot load ") + m_fileName + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    for (const Symbol& symbol : m_symbols) {
        ::dlerror();
        void* address = ::dlsym(handle, symbol.name);
        if (!address) {
            m_error = std::string(m_fileName) + " has no " + symbol.name;
            ::dlclose(handle);
            return false;
        }
        *symbol.address = address;
    }
    m_loaded = true;
    m_error.clear();
    return true;
}

std::string SharedLibrary::Error() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_error;
}

}  // namespace QoUtilsLib
