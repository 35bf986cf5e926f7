// lxgenicam files, file get, file put: files stored on the device.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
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

// Why a local file cannot be written to or read from, as far as looking at it tells, without
// opening it (a FIFO opened would be taken for a writer or a reader by its other end).
std::string LocalFileProblem(const std::string& path, bool written) {
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode))
            return "it is a folder";
        if (S_ISFIFO(status.st_mode))
            return written ? "it is a FIFO that no process reads" : "it is a FIFO that no process writes";
        if (::access(path.c_str(), written ? W_OK : R_OK) != 0)
            return std::strerror(errno);
        return "";
    }
    const int missing = errno;
    if (!written)
        return std::strerror(missing);
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return "the folder " + folder + " does not exist";
    if (::access(folder.c_str(), W_OK) != 0)
        return "the folder " + folder + " cannot be written";
    return std::strerror(missing);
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
    const LxResult usable = CheckDeviceFile(array, deviceFile, !get);
    if (usable.GetCode() == LxResultCode::NOT_FOUND || usable.GetCode() == LxResultCode::NOT_SUPPORTED)
        return Failure("the device has no file named " + deviceFile + " (see 'lxgenicam files')");
    if (!usable.IsOK())
        return Failure(usable.GetDescription().str());
    const LxString name(deviceFile.c_str());
    LxGenFile file;
    LxResult result = file.Open(array, name, get ? LxGenOpenModeRead : LxGenOpenModeWrite);
    if (!result.IsOK())
        return FileFailure("cannot open " + deviceFile + " on the device", result);
    result = CopyWithProgress(file, (get ? "reading " : "writing ") + deviceFile,
                              get ? &LxGenFile::ReadTo : &LxGenFile::WriteFrom, localFile);
    const LxResult closed = file.Close();
    if (!result.IsOK()) {
        // The library says only that the local file could not be opened; what is in the way helps.
        std::string problem;
        if (result.GetCode() == (get ? LxResultCode::CANNOT_OPEN_FILE : LxResultCode::GENERIC_ERROR) &&
            result.GetDescription().str().rfind("Could not open local file", 0) == 0)
            problem = LocalFileProblem(localFile, get);
        const LxResult told = problem.empty()
                                  ? result
                                  : LxResult(result.GetCode(), result.GetSecondCode(),
                                             result.GetDescription().str() + " (" + problem + ")");
        return FileFailure(get ? "cannot copy " + deviceFile + " to " + localFile
                               : "cannot copy " + localFile + " to " + deviceFile,
                           told);
    }
    if (!closed.IsOK())
        return FileFailure("cannot close " + deviceFile + " on the device", closed);
    return 0;
}

}  // namespace LxTool
