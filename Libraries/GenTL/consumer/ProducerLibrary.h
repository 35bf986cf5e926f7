#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "GenTLAbi.h"
#include "LxResult.h"

namespace LxGenTLLib {

// The functions a consumer calls, resolved from the producer. The mandatory ones are never null
// once loaded; an optional one is null when the producer lacks it.
struct GenTLFunctions {
#define LX_GENTL_FUNCTION(name, mandatory) GenTLAbi::P##name name = nullptr;
#include "GenTLFunctionList.h"
#undef LX_GENTL_FUNCTION
};

// A producer's shared library, loaded and initialised: dlopen, every function looked up
// (mandatory ones must be there), GCInitLib; and the conversion of its errors into results.
// Unloading calls GCCloseLib and dlclose, unless a call into the producer never came back
// (Abandon), after which its code must stay mapped.
class ProducerLibrary {
public:
    ProducerLibrary() = default;
    ~ProducerLibrary();
    ProducerLibrary(const ProducerLibrary&) = delete;
    ProducerLibrary& operator=(const ProducerLibrary&) = delete;

    // LOAD_ERROR naming the file and why; on failure nothing stays loaded.
    LxResult Load(const std::string& path);
    void Unload();
    bool IsLoaded() const { return m_handle != nullptr; }

    const GenTLFunctions& Functions() const { return m_functions; }
    const std::string& Path() const { return m_path; }
    // The optional functions the producer lacks.
    const std::vector<std::string>& Missing() const { return m_missing; }

    // OK for GC_ERR_SUCCESS; otherwise the result of a failed call of the function, with the
    // producer's last error text.
    LxResult Check(const char* function, GenTLAbi::GC_ERROR code) const;
    // A call that broke the interface's rules.
    static LxResult Broken(const char* function, const std::string& what);

    // A call into the producer did not return: the library stays loaded for good.
    void Abandon() { m_abandoned = true; }

private:
    std::string LastErrorText() const;

    void* m_handle = nullptr;
    std::string m_path;
    GenTLFunctions m_functions;
    std::vector<std::string> m_missing;
    bool m_initialized = false;
    std::atomic<bool> m_abandoned{false};
};

}  // namespace LxGenTLLib
