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

LxResult ListDeviceFileNames(LxGenParameterArray* array, LxStringList& names) {
    names.Clear();
    if (!LxGenFile::IsSupported(array))
        return LxResult(LxResultCode::NOT_SUPPORTED, LxString("the device has no file access"));
    LxGenFile::GetFiles(array, names);
    return LxResult();
}

LxResult ListDeviceFiles(LxGenParameterArray* array, std::vector<DeviceFileEntry>& files) {
    files.clear();
    LxStringList names;
    const LxResult listed = ListDeviceFileNames(array, names);
    if (!listed.IsOK())
        return listed;
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        files.push_back(
            {names[i].str(), LxGenFile::IsReadable(array, names[i]), LxGenFile::IsWritable(array, names[i])});
    return LxResult();
}

LxResult CheckDeviceFile(LxGenParameterArray* array, const std::string& name, bool forWriting) {
    LxStringList names;
    const LxResult listed = ListDeviceFileNames(array, names);
    if (!listed.IsOK())
        return listed;
    bool known = false;
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        known = known || names[i].str() == name;
    if (!known)
        return LxResult(LxResultCode::NOT_FOUND, LxString("the device has no file named " + name));
    const LxString file(name.c_str());
    if (forWriting ? !LxGenFile::IsWritable(array, file) : !LxGenFile::IsReadable(array, file))
        return LxResult(
            LxResultCode::STATE_ERROR,
            LxString(name + (forWriting ? " cannot be written" : " cannot be read") + " on the device"));
    return LxResult();
}

std::string FileListJson(const std::vector<DeviceFileEntry>& files) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const DeviceFileEntry& file : files)
        list.push_back({{"name", file.name}, {"readable", file.readable}, {"writable", file.writable}});
    return JsonText(list);
}

}  // namespace LxTool
