// lxgenicam save FILE, load FILE: the device's settings in a settings file.
#include <iostream>
#include <list>
#include <string>

#include "Commands.h"
#include "DeviceSession.h"

namespace LxTool {
namespace {

void PrintProblems(const std::list<std::string>& problems, const char* kind) {
    for (const std::string& problem : problems)
        std::cerr << "lxgenicam: " << kind << ": " << problem << '\n';
}

}  // namespace

int RunSave(Session& session, const std::vector<std::string>& args) {
    int mode = 0;
    std::string path;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--mode" && i + 1 < args.size()) {
            try {
                mode = std::stoi(args[++i]);
            } catch (const std::exception&) {
                return UsageError("save", "the mode must be a number, not '" + args[i] + "'");
            }
        } else if (path.empty()) {
            path = args[i];
        } else {
            return UsageError("save", "unexpected argument '" + args[i] + "'");
        }
    }
    if (path.empty())
        return UsageError("save", "expected a file name");
    Device* device = session.OpenDevice();
    if (!device)
        return 1;
    LxGenICamLib::Persistence persistence(device->NodeMap());
    std::list<std::string> problems;
    persistence.SetErrorList(&problems);
    LxGenICamLib::FileOutputStream stream(path);
    const QoUtilsLib::Result result = persistence.Save(&stream, mode);
    // Features that cannot be read are common on real devices and do not spoil the rest.
    PrintProblems(problems, "not saved");
    if (!result.IsOK())
        return Failure("cannot save to " + path + ": " +
                       (result.GetMessage() ? result.GetMessage() : "failed"));
    return 0;
}

int RunLoad(Session& session, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return UsageError("load", "expected one file name");
    Device* device = session.OpenDevice();
    if (!device)
        return 1;
    LxGenICamLib::Persistence persistence(device->NodeMap());
    std::list<std::string> problems;
    persistence.SetErrorList(&problems);
    LxGenICamLib::FileInputStream stream(args[0]);
    const QoUtilsLib::Result result = persistence.Load(&stream);
    PrintProblems(problems, "not restored");
    if (!result.IsOK())
        return Failure("cannot load " + args[0] + ": " +
                       (result.GetMessage() ? result.GetMessage() : "failed"));
    return problems.empty() ? 0 : 1;
}

}  // namespace LxTool
