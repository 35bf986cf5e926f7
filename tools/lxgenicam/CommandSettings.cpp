// lxgenicam save FILE, load FILE: the device's settings in a settings file.
#include <iostream>
#include <iterator>
#include <list>
#include <string>

#include "Commands.h"
#include "DeviceSession.h"

namespace LxTool {
namespace {

// Runs a save or a load on the device's node map, prints the features it could not handle, and
// gives the exit code: 1 when the operation failed, or when it left problems that count as failure.
template <class Operation>
int RunPersistence(Session& session, const char* problemKind, bool problemsFail, const std::string& failure,
                   Operation operation) {
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    LxGenICamLib::Persistence persistence(device->GetNodeMap());
    std::list<std::string> problems;
    persistence.SetErrorList(&problems);
    const QoUtilsLib::Result result = operation(persistence, problems);
    for (const std::string& problem : problems)
        std::cerr << "lxgenicam: " << problemKind << ": " << problem << '\n';
    if (!result.IsOK())
        return Failure(failure + ": " + (result.GetMessage() ? result.GetMessage() : "failed"));
    return problemsFail && !problems.empty() ? 1 : 0;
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
    // Features the description does not let be read (not available, a value that is no entry)
    // are common on real devices: they are left out and listed, and the save succeeds. A read
    // that the device fails makes the save fail and leaves the earlier file as it was.
    return RunPersistence(session, "not saved", false, "cannot save to " + path,
                          [&](LxGenICamLib::Persistence& persistence, std::list<std::string>&) {
                              LxGenICamLib::FileOutputStream stream(path);
                              return persistence.Save(&stream, mode);
                          });
}

int RunLoad(Session& session, const std::vector<std::string>& args) {
    if (args.size() != 1)
        return UsageError("load", "expected one file name");
    // A restore that leaves features as they were has not done its job.
    return RunPersistence(session, "not restored", true, "cannot load " + args[0],
                          [&](LxGenICamLib::Persistence& persistence, std::list<std::string>& problems) {
                              LxGenICamLib::NumberedFileInputStream stream(args[0], problems);
                              return persistence.Load(&stream);
                          });
}

}  // namespace LxTool
