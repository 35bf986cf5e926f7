#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "LxExport.h"

namespace QoUtilsLib {

// A shared library that only one road of the program needs, loaded when that road is first taken
// instead of at the start of every process: by its file name (a SONAME such as "libcurl.so.4",
// found by the system's search), with the functions the caller uses resolved at once. It stays
// loaded for the life of the process. Safe to use from any thread.
class LX_EXPORT SharedLibrary {
public:
    // Where a resolved function goes.
    struct Symbol {
        const char* name;
        void** address;
    };
    template <class Function>
    static Symbol Bind(const char* name, Function*& function) {
        return Symbol{name, reinterpret_cast<void**>(&function)};
    }

    SharedLibrary(const char* fileName, std::initializer_list<Symbol> symbols)
        : m_fileName(fileName), m_symbols(symbols) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads the library and resolves every symbol, the first time; true once all are there. A
    // failure (the library missing, a symbol not in it) is tried again by the next call, and
    // Error() tells what it was.
    bool Load();
    std::string Error() const;

private:
    const char* m_fileName;
    const std::vector<Symbol> m_symbols;
    mutable std::mutex m_mutex;
    bool m_loaded = false;
    std::string m_error;
};

}  // namespace QoUtilsLib
