#include "ProducerLibrary.h"

#include <dlfcn.h>

#include "LxGenTLResultCodes.h"
#include "SafeCall.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

// Longest error text taken from a producer.
constexpr size_t kMaxErrorText = 64 * 1024;

std::string Join(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

}  // namespace

ProducerLibrary::~ProducerLibrary() {
    Unload();
}

LxResult ProducerLibrary::Load(const std::string& path) {
    Unload();
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        return LxResult(LxGenTLResultCode::LOAD_ERROR,
                        "cannot load the producer " + path + ": " + (why ? why : "dlopen failed"));
    }
    GenTLFunctions functions;
    std::vector<std::string> lacking, missing;
#define LX_GENTL_FUNCTION(name, mandatory)                                      \
    functions.name = reinterpret_cast<GenTLAbi::P##name>(dlsym(handle, #name)); \
    if (!functions.name)                                                        \
        (mandatory ? lacking : missing).push_back(#name);
#include "GenTLFunctionList.h"
#undef LX_GENTL_FUNCTION
    // A port's description is found through the URL list, or through the single URL of before.
    if (!functions.GCGetPortURL && !(functions.GCGetNumPortURLs && functions.GCGetPortURLInfo))
        lacking.push_back("GCGetNumPortURLs and GCGetPortURLInfo (or GCGetPortURL)");
    if (!lacking.empty()) {
        dlclose(handle);
        return LxResult(LxGenTLResultCode::LOAD_ERROR,
                        "the producer " + path + " lacks the mandatory GenTL functions " + Join(lacking));
    }
    m_handle = handle;
    m_path = path;
    m_functions = functions;
    m_missing = missing;
    const GC_ERROR initialized = SafeCall(m_functions.GCInitLib);
    if (initialized != GC_ERR_SUCCESS) {
        LxResult failed = Check("GCInitLib", initialized);
        m_functions = GenTLFunctions();
        m_handle = nullptr;
        dlclose(handle);
        return LxResult(LxGenTLResultCode::LOAD_ERROR, initialized,
                        "the producer " + path + " does not start: " + failed.GetDescription().str());
    }
    m_initialized = true;
    return LxResult();
}

void ProducerLibrary::Unload() {
    if (!m_handle)
        return;
    if (m_abandoned)
        return;  // a thread may still run the producer's code
    if (m_initialized)
        SafeCall(m_functions.GCCloseLib);
    m_initialized = false;
    dlclose(m_handle);
    m_handle = nullptr;
    m_functions = GenTLFunctions();
    m_missing.clear();
}

std::string ProducerLibrary::LastErrorText() const {
    if (!m_functions.GCGetLastError)
        return "";
    GC_ERROR code = GC_ERR_SUCCESS;
    size_t size = 0;
    if (SafeCall(m_functions.GCGetLastError, &code, nullptr, &size) != GC_ERR_SUCCESS || size == 0)
        return "";
    size = std::min(size, kMaxErrorText);
    std::string text(size + 1, '\0');
    size_t given = size;
    if (SafeCall(m_functions.GCGetLastError, &code, &text[0], &given) != GC_ERR_SUCCESS)
        return "";
    // The text ends at its first zero, within what was asked for, whatever size came back.
    text.resize(std::min(given, size));
    const size_t end = text.find('\0');
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

LxResult ProducerLibrary::Check(const char* function, GC_ERROR code) const {
    if (code == GC_ERR_SUCCESS)
        return LxResult();
    if (code == kCallThrew)
        return Broken(function, "it threw an exception");
    const std::string text = LastErrorText();
    std::string description =
        std::string(function) + " failed: " + ErrorName(code) + " (" + std::to_string(code) + ")";
    if (!text.empty())
        description += ": " + text;
    int32_t result = LxGenTLResultCode::PRODUCER_ERROR;
    if (code == GC_ERR_TIMEOUT)
        result = LxGenTLResultCode::TIMEOUT;
    else if (code == GC_ERR_ACCESS_DENIED)
        result = LxGenTLResultCode::ACCESS_DENIED;
    else if (code == GC_ERR_NOT_IMPLEMENTED)
        result = LxResultCode::NOT_SUPPORTED;
    return LxResult(result, code, description);
}

LxResult ProducerLibrary::Broken(const char* function, const std::string& what) {
    return LxResult(LxGenTLResultCode::PROTOCOL_ERROR,
                    std::string(function) + " broke the GenTL rules: " + what);
}

}  // namespace LxGenTLLib
