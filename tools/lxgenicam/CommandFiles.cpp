// lxgenicam files, file get, file put: files stored on the device.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "Commands.h"
#include "DeviceSession.h"
#include "JsonOutput.h"

namespace LxTool {
namespace {

// Runs a copy on a thread of its own and, when standard error is a terminal, draws its progress
// there until it ends.
LxResult CopyWithProgress(LxGenFile& file, const std::string& label,
                          LxResult (LxGenFile::*copy)(const LxString&), const std::string& path) {
    if (!isatty(STDERR_FILENO))
        return (file.*copy)(LxString(path.c_str()));
    LxResult result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = (file.*copy)(LxString(path.c_str()));
        done = true;
    });
    const auto draw = [&] {
        int64_t copied = 0, total = 0;
        file.GetProgress(copied, total);
        const int percent =
            total > 0 ? static_cast<int>(std::min<int64_t>(copied, total) * 100 / total) : 100;
        const int filled = percent * 30 / 100;
        std::fprintf(stderr, "\r%s [%s%s] %3d%%", label.c_str(),
                     std::string(static_cast<size_t>(filled), '#').c_str(),
                     std::string(static_cast<size_t>(30 - filled), ' ').c_str(), percent);
    };
    while (!done) {
        draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    worker.join();
    draw();
    std::fputc('\n', stderr);
    return result;
}

int FileFailure(const std::string& what, const LxResult& result) {
    return Failure(what + ": " + result.GetDescription().str());
}

}  // namespace

int RunFiles(Session& session, const std::vector<std::string>& args) {
    if (!args.empty())
        return UsageError("files", "unexpected argument '" + args[0] + "'");
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    std::vector<DeviceFileEntry> files;
    const LxResult listed = ListDeviceFiles(device->GetParameters(), files);
    if (!listed.IsOK())
        return Failure(listed);
    if (JsonOutput()) {
        PrintJson(FileListJson(files));
        return 0;
    }
    for (const DeviceFileEntry& file : files)
        std::cout << file.name << "  " << (file.readable ? 'r' : '-') << (file.writable ? 'w' : '-') << '\n';
    return 0;
}

int RunFile(Session& session, const std::vector<std::string>& args) {
    if (args.size() != 3 || (args[0] != "get" && args[0] != "put"))
        return UsageError("file", "expected 'get NAME LOCAL' or 'put LOCAL NAME'");
    const bool get = args[0] == "get";
    const std::string deviceFile = get ? args[1] : args[2];
    const std::string localFile = get ? args[2] : args[1];
    LxDevice* device = session.OpenDevice();
    if (!device)
        return 1;
    LxGenParameterArray* array = device->GetParameters();
    LxStringList files;
    LxGenFile::GetFiles(array, files);
    bool known = false;
    for (uint32_t i = 0; i < files.GetSize(); ++i)
        known = known || files[i].str() == deviceFile;
    if (!known)
        return Failure("the device has no file named " + deviceFile + " (see 'lxgenicam files')");
    const LxString name(deviceFile.c_str());
    if (get ? !LxGenFile::IsReadable(array, name) : !LxGenFile::IsWritable(array, name))
        return Failure(deviceFile + (get ? " cannot be read" : " cannot be written") + " on the device");
    LxGenFile file;
    LxResult result = file.Open(array, name, get ? LxGenOpenModeRead : LxGenOpenModeWrite);
    if (!result.IsOK())
        return FileFailure("cannot open " + deviceFile + " on the device", result);
    result = CopyWithProgress(file, (get ? "reading " : "writing ") + deviceFile,
                              get ? &LxGenFile::ReadTo : &LxGenFile::WriteFrom, localFile);
    const LxResult closed = file.Close();
    if (!result.IsOK())
        return FileFailure(get ? "cannot copy " + deviceFile + " to " + localFile
                               : "cannot copy " + localFile + " to " + deviceFile,
                           result);
    if (!closed.IsOK())
        return FileFailure("cannot close " + deviceFile + " on the device", closed);
    return 0;
}

}  // namespace LxTool
