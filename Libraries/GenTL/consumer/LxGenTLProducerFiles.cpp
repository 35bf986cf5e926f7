#include "LxGenTLProducerFiles.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "LxResultCodes.h"

namespace {

void AddList(const std::string& list, std::vector<std::string>& folders) {
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        start = end + 1;
    }
}

// lib/lxgenicam/gentl beside this library: where the package puts its own producer.
std::string OwnProducersFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&OwnProducersFolder), &info) || !info.dli_fname)
        return "";
    // Without the "bin/../lib" the run path may put in it.
    char resolved[PATH_MAX];
    const std::string library = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    const size_t slash = library.rfind('/');
    return slash == std::string::npos ? std::string() : library.substr(0, slash) + "/lxgenicam/gentl";
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

LxStringList LxGenTLProducerFiles::SearchFolders(const LxStringList& extraFolders) {
    std::vector<std::string> folders;
    if (const char* variable = std::getenv("GENICAM_GENTL64_PATH"))
        AddList(variable, folders);
    for (size_t i = 0; i < extraFolders.GetSize(); ++i)
        AddList(extraFolders[i].str(), folders);
    AddList(OwnProducersFolder(), folders);
    LxStringList list;
    for (const std::string& folder : folders)
        list.Add(folder);
    return list;
}

LxStringList LxGenTLProducerFiles::Find(const LxStringList& extraFolders) {
    const LxStringList folders = SearchFolders(extraFolders);
    std::vector<std::string> found;
    for (size_t i = 0; i < folders.GetSize(); ++i) {
        const std::string folder = folders[i].str();
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (dirent* entry = ::readdir(dir)) {
                const std::string name = entry->d_name;
                if (EndsWith(name, ".cti") && IsRegularFile(folder + "/" + name))
                    names.push_back(name);
            }
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            if (std::find(found.begin(), found.end(), path) == found.end())
                found.push_back(path);
        }
    }
    LxStringList list;
    for (const std::string& path : found)
        list.Add(path);
    return list;
}

LxResult LxGenTLProducerFiles::Resolve(const LxString& producer, LxString& path,
                                       const LxStringList& extraFolders) {
    const std::string name = producer.str();
    if (name.empty())
        return LxResult(LxResultCode::INVALID_PARAMETER, "no GenTL producer named");
    if (name.find('/') != std::string::npos) {
        if (!IsRegularFile(name))
            return LxResult(LxResultCode::NOT_FOUND, "no GenTL producer file " + name);
        path = name;
        return LxResult();
    }
    const std::string file = EndsWith(name, ".cti") ? name : name + ".cti";
    const LxStringList folders = SearchFolders(extraFolders);
    std::string searched;
    for (size_t i = 0; i < folders.GetSize(); ++i) {
        const std::string candidate = folders[i].str() + "/" + file;
        if (IsRegularFile(candidate)) {
            path = candidate;
            return LxResult();
        }
        searched += (searched.empty() ? "" : ":") + folders[i].str();
    }
    return LxResult(LxResultCode::NOT_FOUND, "no GenTL producer " + file + " in " +
                                                 (searched.empty() ? std::string("any folder") : searched) +
                                                 " (GENICAM_GENTL64_PATH lists the folders)");
}
