#include "GenApiAnchor.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "GCBase/GCException.h"
#include "GenApi/NodeMapRef.h"
#include "QoUtilsLib/Logger.h"
#include "SourcesMachineSettings.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/GenApiAnchor";
const char* const kBinaryFolder = "/bin/Linux64_x64";
const char* const kVendorFolder = "/Vantrel";

// Handles of the loaded GCBase and GenApi libraries, shared by every anchor like the loaded
// state itself; and the installation folder found by the last preparation.
void* sGCBaseHandle = nullptr;
void* sGenApiHandle = nullptr;
std::string& Location() {
    static std::string* location = new std::string;  // read by OpenLibrary, even during exit
    return *location;
}

std::string VersionText() {
    return std::to_string(GenApiAnchor::kMajor) + "_" + std::to_string(GenApiAnchor::kMinor);
}

bool Exists(const std::string& path) {
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat status;
    return !path.empty() && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Creates the folder and its missing parents.
bool MakeDirectories(const std::string& path) {
    if (IsDirectory(path))
        return true;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || (errno == EEXIST && IsDirectory(path));
}

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// created when missing. Empty when neither can be had.
std::string DataHome() {
    std::string folder;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg && xdg[0] == '/')
        folder = xdg;
    else if (home && *home)
        folder = std::string(home) + "/.local/share";
    if (!folder.empty() && !MakeDirectories(folder))
        return std::string();
    return folder;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void InitSymbol();

// The folder of this library's own file (without the separator); empty when it cannot be had.
std::string OwnFolder() {
    Dl_info info;
    if (!::dladdr(reinterpret_cast<const void*>(&InitSymbol), &info) || !info.dli_fname || !*info.dli_fname)
        return std::string();
    std::string path = info.dli_fname;
    if (path[0] != '/') {
        char* cwd = ::getcwd(nullptr, 0);
        if (cwd)
            path = std::string(cwd) + "/" + path;
        std::free(cwd);
    }
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The loaded module that holds the symbol, as an extra reference, or null.
void* ModuleOf(const void* symbol, std::string& fileName) {
    Dl_info info;
    if (!symbol || !::dladdr(symbol, &info) || !info.dli_fname || !*info.dli_fname)
        return nullptr;
    fileName = info.dli_fname;
    return ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

// Symbols this library is bound to in each engine library.
const void* GCBaseSymbol() {
    return reinterpret_cast<const void*>(&GenICam::GenericException::Compose);
}
const void* GenApiSymbol() {
    return static_cast<const void*>(&typeid(GenApi::CNodeMapRef));
}

// A function of this library, whose address names the library's file.
void InitSymbol() {}

}  // namespace

#define LX_ANCHOR_LOG(level, function, ...)                                                              \
    do {                                                                                                 \
        if (logger && logger->IsPriorityEnabled(level))                                                  \
            logger->Log(level, kSource, __LINE__, "LxGenICamLib::GenApiAnchor::" function, __VA_ARGS__); \
    } while (0)

const char* const GenApiAnchor::kSettingKey = "SOFTWARE\\Vantrel Technologies Inc\\GenAPI";
const char* const GenApiAnchor::kSettingValue = "Location";

bool GenApiAnchor::sInitialized = false;
QoUtilsLib::Mutex GenApiAnchor::sMutex(nullptr, nullptr);
char GenApiAnchor::sGCBaseFileName[1024];
char GenApiAnchor::sGenApiFileName[1024];

namespace {
// Built after sMutex and destroyed before it.
GenApiAnchor sProcessAnchor;
}  // namespace

void GenApiAnchor::Init() {
    QoUtilsLib::LockScope lock(sMutex, 0);
    if (!sInitialized) {
        sProcessAnchor.CreateLogger();
        sProcessAnchor.Load();
    }
}

GenApiAnchor::GenApiAnchor() {
    std::snprintf(sGCBaseFileName, sizeof sGCBaseFileName, "%s", LibraryFileName("GCBase").c_str());
    std::snprintf(sGenApiFileName, sizeof sGenApiFileName, "%s", LibraryFileName("GenApi").c_str());
}

GenApiAnchor::~GenApiAnchor() {
    Release();
    if (logger)
        QoUtilsLib::Logger::Free(logger);
    logger = nullptr;
}

std::string GenApiAnchor::LibraryFileName(const char* base) {
    return std::string("lib") + (base ? base : "") + "_gcc_v" + std::to_string(kMajor) + "_" +
           std::to_string(kMinor) + ".so";
}

void* GenApiAnchor::OpenLibrary(const std::string& fileName) {
    std::string location;
    {
        QoUtilsLib::LockScope lock(sMutex, 0);
        location = Location();
    }
    // The installation folder's binary folder when there is one; then this library's own folder
    // and the system's search (the folder is named as well, since a loader wrapper such as a
    // sanitizer's does not search with this library's run path).
    std::vector<std::string> candidates;
    if (!location.empty())
        candidates.push_back(location + kBinaryFolder + "/" + fileName);
    const std::string own = OwnFolder();
    if (!own.empty())
        candidates.push_back(own + "/" + fileName);
    candidates.push_back(fileName);
    // A library already in the process is taken as it is, so that no second copy is loaded.
    for (const std::string& candidate : candidates)
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_NOLOAD))
            return handle;
    for (const std::string& candidate : candidates)
        if (void* handle = ::dlopen(candidate.c_str(), RTLD_NOW))
            return handle;
    return nullptr;
}

void* GenApiAnchor::OpenBound(const char* fileName, const void* boundSymbol, bool& notImported) {
    notImported = false;
    std::string boundFile;
    void* bound = ModuleOf(boundSymbol, boundFile);
    // This library is linked to the engine: the module its calls are bound to is the one to use
    // when it carries the expected name (with or without a version suffix).
    if (bound && BaseName(boundFile).compare(0, std::strlen(fileName), fileName) == 0)
        return bound;
    void* handle = OpenLibrary(fileName);
    if (handle && bound && handle != bound)
        notImported = true;
    if (bound)
        ::dlclose(bound);
    return handle;
}

void GenApiAnchor::CreateLogger() {
    if (logger)
        QoUtilsLib::Logger::Free(logger);
    logger = QoUtilsLib::Logger::Create("LxGenICamLib", nullptr, 0);
}

void GenApiAnchor::Load() {
    if (sInitialized)
        return;
    SetEnv();

    struct Step {
        const char* fileName;
        void** handle;
        const void* symbol;
    };
    const Step steps[] = {{sGCBaseFileName, &sGCBaseHandle, GCBaseSymbol()},
                          {sGenApiFileName, &sGenApiHandle, GenApiSymbol()}};
    for (const Step& step : steps) {
        LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "Load", "Explicitly delay loading %s", step.fileName);
        if (*step.handle)
            continue;
        bool notImported = false;
        *step.handle = OpenBound(step.fileName, step.symbol, notImported);
        if (!*step.handle) {
            // A library that cannot be loaded leaves the state not loaded; Init tries again.
            sInitialized = false;
            return;
        }
        if (notImported)
            LX_ANCHOR_LOG(QoUtilsLib::LOG_WARNING, "Load", "Cannot delay load %s", step.fileName);
    }
    sInitialized = true;
}

void GenApiAnchor::Release() {
    if (sGenApiHandle)
        ::dlclose(sGenApiHandle);
    sGenApiHandle = nullptr;
    if (sGCBaseHandle)
        ::dlclose(sGCBaseHandle);
    sGCBaseHandle = nullptr;
    sInitialized = false;
}

std::string GenApiAnchor::ModuleFolder() const {
    return OwnFolder();
}

QoUtilsLib::String GenApiAnchor::FindGenApi() {
    const std::string folder = ModuleFolder();
    if (!folder.empty())
        LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "FindGenApi", "GetModuleFileName returned %s",
                      folder.c_str());
    std::string candidate = folder + "/GenICam";

    std::string value;
    const std::string key = std::string("HKEY_LOCAL_MACHINE\\") + kSettingKey;
    if (SourcesMachineSettings::ReadFile(SourcesMachineSettings::DefaultFileName(), key, kSettingValue,
                                         value) == SourcesMachineSettings::PlainString) {
        size_t characters = 0;
        for (unsigned char c : value)
            if ((c & 0xC0) != 0x80)
                ++characters;
        if (characters >= 3) {
            candidate = value;
            LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "FindGenApi",
                          "Retrieved GenApi location from Registry: %s", candidate.c_str());
        }
    }

    if (!Exists(candidate)) {
        LX_ANCHOR_LOG(QoUtilsLib::LOG_ERROR, "FindGenApi", "Unable to locate GenApi.");
        LX_ANCHOR_LOG(QoUtilsLib::LOG_ERROR, "FindGenApi",
                      "Ensure that the GenICam folder is in the same folder as LxGenICamLib.dll");
        LX_ANCHOR_LOG(
            QoUtilsLib::LOG_ERROR, "FindGenApi",
            "or set SOFTWARE\\Vantrel Technologies Inc\\GenAPI\\Location to point to the place where "
            "the appropriate GenAPI version is located.");
        return QoUtilsLib::String();
    }
    return QoUtilsLib::String(candidate);
}

void GenApiAnchor::SetEnv() {
    LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "SetEnv",
                  "Updating environment before attempting to load GenApi");
    QoUtilsLib::String location = FindGenApi();
    Location() = location.str();
    if (location.empty())
        return;
    SetLog(location);
    SetPath(location);
    SetVersion();
    SetCache();
}

void GenApiAnchor::SetLog(const QoUtilsLib::String& location) {
    const std::string name = "GENICAM_LOG_CONFIG_v" + VersionText();
    if (std::getenv(name.c_str()))
        return;
    ::setenv(name.c_str(), (location.str() + "/log/config/DefaultLogging.properties").c_str(), 1);
}

void GenApiAnchor::SetPath(const QoUtilsLib::String& location) {
    const char* path = std::getenv("PATH");
    if (!path) {
        LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "SetPath", "Unable to read PATH environment variable");
        return;
    }
    const std::string folder = location.str() + kBinaryFolder;
    const std::string entry = folder + ":";
    std::string value = path;
    // Whole items only: the entry ends with the separator, so it must also start an item; a
    // longer item that merely ends with the folder's name is not the folder.
    size_t at = value.find(entry);
    while (at != std::string::npos && at > 0 && value[at - 1] != ':')
        at = value.find(entry, at + 1);
    if (at != std::string::npos || value == folder) {
        LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "SetPath",
                      "GenApi path location found in PATH, removing it");
        if (at != std::string::npos)
            value.erase(at, entry.size());
        else
            value.clear();
    }
    LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "SetPath", "Prepending new GenApi location");
    // An empty item would put the working directory on the search path, so none is left at the end.
    value = value.empty() ? folder : entry + value;
    ::setenv("PATH", value.c_str(), 1);
}

void GenApiAnchor::SetVersion() {
    LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "SetVersion",
                  "Setting GENICAM_MAJOR,MINOR,SUBMINOR to %i.%i.%i", kMajor, kMinor, kSubminor);
    ::setenv("GENICAM_MAJOR", std::to_string(kMajor).c_str(), 1);
    ::setenv("GENICAM_MINOR", std::to_string(kMinor).c_str(), 1);
    ::setenv("GENICAM_SUBMINOR", std::to_string(kSubminor).c_str(), 1);
}

void GenApiAnchor::SetCache() {
    const std::string name = "GENICAM_CACHE_v" + VersionText();
    const std::string data = DataHome();
    const std::string vendor = data + kVendorFolder;
    const std::string cache = vendor + "/GENICAM_CACHE_v" + VersionText();
    // Without a data folder nothing is created: the folders would land at the root.
    if (!data.empty()) {
        if (!IsDirectory(vendor) && ::mkdir(vendor.c_str(), 0700) != 0)
            LX_ANCHOR_LOG(QoUtilsLib::LOG_WARNING, "SetCache",
                          "Unable to create Vantrel application data folder at %s.", vendor.c_str());
        if (!IsDirectory(cache) && ::mkdir(cache.c_str(), 0700) != 0)
            LX_ANCHOR_LOG(QoUtilsLib::LOG_WARNING, "SetCache", "Unable to create GenICam cache folder at %s.",
                          cache.c_str());
    }
    if (!data.empty() && IsDirectory(cache)) {
        LX_ANCHOR_LOG(QoUtilsLib::LOG_INFORMATION, "SetCache", "Setting %s to %s", name.c_str(),
                      cache.c_str());
        ::setenv(name.c_str(), cache.c_str(), 1);
    } else {
        LX_ANCHOR_LOG(QoUtilsLib::LOG_WARNING, "SetCache",
                      "No GenICam cache folder at %s, cache will not be used.", cache.c_str());
    }
}

}  // namespace LxGenICamLib
