// lxgenicam serve: loads the serve module and runs the command in it.
#include "ServeModule.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Commands.h"

namespace LxTool {
namespace {

// The folder of the running program, links resolved.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return ".";
    const std::string program(path, static_cast<size_t>(length));
    const size_t slash = program.rfind('/');
    return slash == std::string::npos ? std::string(".") : program.substr(0, slash);
}

// The module as installed beside the tool, else as built beside it. Null with why when neither loads.
void* OpenModule(std::string& error) {
    const std::string folder = ProgramFolder();
    const std::vector<std::string> candidates = {folder + "/" + LX_SERVE_MODULE_INSTALLED,
                                                 folder + "/../lib/lxgenicam/lxgenicam-serve.so"};
    error.clear();
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), F_OK) != 0)
            continue;
        if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL))
            return module;
        const char* why = dlerror();
        return error = "cannot load " + candidate + ": " + (why ? why : "unknown error"), nullptr;
    }
    error = "its module lxgenicam-serve.so is not installed (looked for " + candidates[0] + ")";
    return nullptr;
}

}  // namespace

int RunServe(Session& session, const std::vector<std::string>& args) {
    std::string error;
    void* module = OpenModule(error);
    if (!module)
        return Failure("serve is not available: " + error);
    // The module stays loaded: its threads and handlers live as long as the command.
    const auto version =
        reinterpret_cast<decltype(&lxgenicam_serve_version)>(dlsym(module, "lxgenicam_serve_version"));
    const auto serve = reinterpret_cast<decltype(&lxgenicam_serve)>(dlsym(module, "lxgenicam_serve"));
    if (!version || !serve)
        return Failure("serve is not available: its module lacks the serve command");
    if (std::string(version()) != LX_TOOL_VERSION)
        return Failure(std::string("serve is not available: its module is of version ") + version() +
                       ", the tool of " + LX_TOOL_VERSION);
    return serve(session, args);
}

}  // namespace LxTool
