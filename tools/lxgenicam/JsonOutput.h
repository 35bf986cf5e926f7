#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "LxGenICam.h"

// --json: tree, get, info, files, discover and version print one JSON document on standard output
// instead of their text; a command that fails prints {"error": ..., "code_name": ...} for the
// first failure it reported (the text of the failure still goes to standard error).
namespace LxTool {

void SetJsonOutput(bool on);
bool JsonOutput();

// Prints the document and a line feed on standard output.
void PrintJson(const std::string& document);
// The text of a document, keys in the order set; bytes of a device's texts that are not UTF-8
// replaced, never thrown.
std::string JsonText(const nlohmann::ordered_json& json);

// Prints the document of a command that tells its own failure in it (grab's summary, with
// "error" and "code_name"): FinishJson prints no other after it.
void PrintJsonReport(const std::string& document);

// Remembers the first failure reported since the last FinishJson, for the document of a command
// that fails.
void NoteFailure(const LxResult& result);
// After a command: in JSON mode, prints the document of its first failure when it failed. Gives
// back the exit code.
int FinishJson(int exitCode);

// A file stored on the device, as `files` lists it.
struct DeviceFileEntry {
    std::string name;
    bool readable = false;
    bool writable = false;
};

// The device's files; NOT_SUPPORTED without file access.
LxResult ListDeviceFiles(LxGenParameterArray* array, std::vector<DeviceFileEntry>& files);
// Only their names, which asks the device nothing (ListDeviceFiles selects each file in turn).
LxResult ListDeviceFileNames(LxGenParameterArray* array, LxStringList& names);
// Whether the device has the file and it can be read (or written), asking only of that file, which
// stays selected: NOT_SUPPORTED without file access, NOT_FOUND for another name, STATE_ERROR when
// the file cannot be used so, each saying why.
LxResult CheckDeviceFile(LxGenParameterArray* array, const std::string& name, bool forWriting);
// [{"name": ..., "readable": ..., "writable": ...}].
std::string FileListJson(const std::vector<DeviceFileEntry>& files);

}  // namespace LxTool
