#pragma once

#include <string>

#include "LxExport.h"
#include "QoUtilsLib/Mutex.h"
#include "QoUtilsLib/String.h"

namespace QoUtilsLib {
class Logger;
}

namespace LxGenICamLib {

// Prepares the process for the node map engine once: finds the engine's installation folder
// (a "GenICam" folder beside this library, or the "Location" machine setting), puts its binary
// folder at the head of PATH, sets the GenICam version, log configuration and cache variables,
// and loads the GCBase and GenApi libraries with every symbol bound. A failed load is tried
// again by the next Init.
class LX_EXPORT GenApiAnchor {
public:
    static void Init();

    GenApiAnchor();
    virtual ~GenApiAnchor();
    GenApiAnchor(const GenApiAnchor&) = delete;
    GenApiAnchor& operator=(const GenApiAnchor&) = delete;

    // "lib" + base + "_gcc_v3_4.so", the file name of an engine library.
    static std::string LibraryFileName(const char* base);
    // Opens an engine library by file name with every symbol bound: from the installation
    // folder's binary folder found by the last Init when there was one, else by the system's
    // search. A library already in the process is reused. Null on failure; dlclose the handle.
    static void* OpenLibrary(const std::string& fileName);

    static const int kMajor = 3;
    static const int kMinor = 4;
    static const int kSubminor = 2;
    // The key and value of the machine setting that gives the installation folder.
    static const char* const kSettingKey;
    static const char* const kSettingValue;

protected:
    void CreateLogger();
    void Load();
    void Release();
    QoUtilsLib::String FindGenApi();
    // The folder of this library's own file, where the GenICam folder is looked for first.
    virtual std::string ModuleFolder() const;
    void SetEnv();
    void SetLog(const QoUtilsLib::String& location);
    void SetPath(const QoUtilsLib::String& location);
    void SetVersion();
    void SetCache();

    QoUtilsLib::Logger* logger = nullptr;

    static bool sInitialized;
    static QoUtilsLib::Mutex sMutex;
    static char sGCBaseFileName[1024];
    static char sGenApiFileName[1024];

private:
    static void* OpenBound(const char* fileName, const void* boundSymbol, bool& notImported);
};

}  // namespace LxGenICamLib
