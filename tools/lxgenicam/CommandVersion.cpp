// lxgenicam version: the tool's version and the project libraries loaded into the process.
#include <link.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "JsonOutput.h"
#include "LxGenICam.h"

namespace LxTool {
namespace {

// Base names of the project's shared libraries, in the order they are listed.
const char* const kProjectLibraries[] = {
    "LxGenICam64", "GenApi_gcc_v3_4", "GCBase_gcc_v3_4", "CLProtocol_gcc_v3_4",
    "QoUtilsLib",  "WdUtilsLib",      "LxBase",
};

struct LoadedLibrary {
    std::string name;     // libLxBase.so
    std::string version;  // 1.0.0, from the real file name libLxBase.so.1.0.0
    std::string path;     // the real path of the file
};

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RealPath(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

int CollectObject(struct dl_phdr_info* info, size_t, void* data) {
    if (info->dlpi_name && *info->dlpi_name)
        static_cast<std::vector<std::string>*>(data)->push_back(RealPath(info->dlpi_name));
    return 0;
}

std::vector<LoadedLibrary> FindProjectLibraries() {
    std::vector<std::string> objects;
    dl_iterate_phdr(CollectObject, &objects);
    std::vector<LoadedLibrary> found;
    for (const char* base : kProjectLibraries) {
        const std::string soName = std::string("lib") + base + ".so";
        for (const std::string& path : objects) {
            const std::string file = BaseName(path);
            if (file.compare(0, soName.size(), soName) != 0)
                continue;
            if (file.size() > soName.size() && file[soName.size()] != '.')
                continue;
            std::string version =
                file.size() > soName.size() + 1 ? file.substr(soName.size() + 1) : "unversioned";
            found.push_back({soName, version, path});
            break;
        }
    }
    return found;
}

}  // namespace

int RunVersion(Session&, const std::vector<std::string>& args) {
    if (!args.empty())
        return UsageError("version", "unexpected argument '" + args[0] + "'");
    const std::string libraryVersion = LxGenICamVersion();
    const std::vector<LoadedLibrary> libraries = FindProjectLibraries();
    if (JsonOutput()) {
        nlohmann::ordered_json json = {{"tool", LXGENICAM_VERSION_TEXT},
                                       {"library", libraryVersion},
                                       {"libraries", nlohmann::ordered_json::array()}};
        for (const LoadedLibrary& library : libraries)
            json["libraries"].push_back(
                {{"name", library.name}, {"version", library.version}, {"path", library.path}});
        PrintJson(JsonText(json));
        return 0;
    }
    std::cout << "lxgenicam " << LXGENICAM_VERSION_TEXT << '\n';
    if (libraryVersion != LXGENICAM_VERSION_TEXT)
        std::cout << "warning: the loaded LxGenICam64 reports version " << libraryVersion << '\n';

    size_t nameWidth = 0, versionWidth = 0;
    for (const LoadedLibrary& library : libraries) {
        nameWidth = std::max(nameWidth, library.name.size());
        versionWidth = std::max(versionWidth, library.version.size());
    }
    std::cout << "Loaded libraries:\n";
    for (const LoadedLibrary& library : libraries) {
        std::cout << "  " << library.name << std::string(nameWidth - library.name.size() + 2, ' ')
                  << library.version << std::string(versionWidth - library.version.size() + 2, ' ')
                  << library.path << '\n';
    }
    return 0;
}

}  // namespace LxTool
