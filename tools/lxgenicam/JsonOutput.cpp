#include "JsonOutput.h"

#include "LxDevices.h"

#include <iostream>

namespace LxTool {
namespace {

bool g_json = false;
bool g_failed = false;
bool g_reported = false;
LxResult g_failure;

}  // namespace

void SetJsonOutput(bool on) {
    g_json = on;
}

bool JsonOutput() {
    return g_json;
}

void PrintJson(const std::string& document) {
    std::cout << document << '\n';
}

std::string JsonText(const nlohmann::ordered_json& json) {
    return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void PrintJsonReport(const std::string& document) {
    PrintJson(document);
    g_reported = true;
}

void NoteFailure(const LxResult& result) {
    if (g_failed)
        return;
    g_failed = true;
    g_failure = result;
}

int FinishJson(int exitCode) {
    if (g_json && exitCode != 0 && !g_reported) {
        const LxResult failure =
            g_failed ? g_failure : LxResult(LxResultCode::GENERIC_ERROR, LxString("the command failed"));
        PrintJson(LxResultToJson(failure).str());
    }
    g_failed = false;
    g_reported = false;
    return exitCode;
}

LxResult ListDeviceFiles(LxGenParameterArray* array, std::vector<DeviceFileEntry>& files) {
    files.clear();
    if (!LxGenFile::IsSupported(array))
        return LxResult(LxResultCode::NOT_SUPPORTED, LxString("the device has no file access"));
    LxStringList names;
    LxGenFile::GetFiles(array, names);
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        files.push_back(
            {names[i].str(), LxGenFile::IsReadable(array, names[i]), LxGenFile::IsWritable(array, names[i])});
    return LxResult();
}

std::string FileListJson(const std::vector<DeviceFileEntry>& files) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DeviceFileEntry& file : files)
        list.push_back({{"name", file.name}, {"readable", file.readable}, {"writable", file.writable}});
    return JsonText(list);
}

}  // namespace LxTool
