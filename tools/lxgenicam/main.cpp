// lxgenicam: command-line access to GenICam devices and descriptions through LxGenICam64.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "JsonOutput.h"
#include "QoUtilsLib/Logger.h"

namespace LxTool {

const std::vector<Command>& Commands() {
    // To add a command: declare its function in Commands.h, implement it in Command<Family>.cpp
    // and add a row here.
    static const std::vector<Command> commands = {
        {"tree", "[--visibility LEVEL]", "list the category tree with each feature's kind, access and value",
         "  --visibility LEVEL  show features up to Beginner, Expert, Guru (the default) or Invisible\n",
         RunTree},
        {"get", "NAME...", "print the value of each feature, one per line", "", RunGet},
        {"set", "NAME=VALUE...", "write features in order, with the device's range checks", "", RunSet},
        {"exec", "COMMAND", "execute a command feature", "", RunExec},
        {"info", "NAME", "print every attribute of a feature: texts, access, range, entries, selectors", "",
         RunInfo},
        {"xml", "[FILE]", "write the device's description as retrieved to FILE or standard output", "",
         RunXml},
        {"save", "FILE [--mode N]", "save the device's settings to a settings file",
         "  --mode N  the black-list mode: 0 (the default) to 3 leave out the features listed for that\n"
         "            mode, any other number every listed feature\n",
         RunSave},
        {"load", "FILE", "restore the device's settings from a settings file", "", RunLoad},
        {"files", "", "list the files stored on the device, with r and w for reading and writing", "",
         RunFiles},
        {"file", "get NAME LOCAL | put LOCAL NAME",
         "copy a file from the device into LOCAL, or LOCAL onto the device",
         "  A copy that fails leaves LOCAL as it was. The progress shows on a terminal.\n", RunFile},
        {"grab", "[-n N] [-o PATTERN] [--timeout S] [NAME=VALUE...]",
         "set the features given, then write N frames of the device's stream to image files",
         "  -n N          frames to write (1 by default)\n"
         "  -o PATTERN    the files: a %d (or %03d ...) in it takes the frame's number in this run,\n"
         "                from 0; the extension gives the format: .png (grey, or colour for RGB8\n"
         "                and BGR8), .pgm (grey), .ppm (colour) or .raw (the bytes as they came).\n"
         "                A frame the format cannot hold goes to a .raw file with a .txt beside it\n"
         "                saying why. frame%03d.png by default\n"
         "  --timeout S   seconds to wait for each frame (5 by default); the grab fails after them\n"
         "  NAME=VALUE    features written in order before the acquisition starts, as by set\n"
         "  Incomplete frames are written too (their missing bytes 0), with a warning. A line of\n"
         "  statistics a second goes to standard error on a terminal, a summary to standard output\n"
         "  at the end. Ctrl-C stops the grab: the files written stay complete, exit code 130.\n",
         RunGrab},
        {"discover", "[--address ADDRESS | --interface NAME] [--timeout MS]",
         "list GigE Vision devices: by broadcast on every interface, on one, or asking one address",
         "  --address ADDRESS  ask only the device at that address\n"
         "  --interface NAME   broadcast only on that network interface\n"
         "  --timeout MS       how long to wait for answers (1000 by default)\n",
         RunDiscover},
        {"producers", "[--path DIR]... [--devices]",
         "list the GenTL producers found: vendor, model, version, transport type, or why one does not load",
         "  Producers (.cti files) are looked for in the folders of GENICAM_GENTL64_PATH (':' between\n"
         "  them), then in those given, then in this installation's lib/lxgenicam/gentl.\n"
         "  --path DIR  a folder to search as well (may be given again)\n"
         "  --devices   list the devices of each producer too: identifier, vendor, model, serial, user\n"
         "              name and access; any of the first three names the device for --gentl\n",
         RunProducers},
        {"run", "[FILE]", "run commands on one device, one per line, from FILE or standard input",
         "  Each line is a command and its arguments, as on the command line; '#' starts a comment.\n"
         "  The run stops at the first command that fails, with its exit code.\n",
         RunScript},
        {"demo", "", "show the built-in software camera: the device used when no device option is given", "",
         RunDemo},
        {"serve", "[--port N] [--bind ADDRESS]", "serve the device's features to a web browser",
         "  --port N          the port to listen on (8080 by default; 0 takes a free one)\n"
         "  --bind ADDRESS    the address to listen on (127.0.0.1 by default: this machine only)\n"
         "  The first line on standard output is the address to open. Ctrl-C stops the server.\n",
         RunServe},
        {"completion", "bash", "print the bash completion script (source it from ~/.bashrc)",
         "  Add to ~/.bashrc:  source <(lxgenicam completion bash)\n"
         "  The script asks the tool, with the device options of the line being completed:\n"
         "  completion names [--kind KIND...], completion entries FEATURE, completion files.\n",
         RunCompletion},
        {"version", "", "print the version of the tool and of the project libraries it loaded", "",
         RunVersion},
    };
    return commands;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands()) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}

namespace {

const char kGlobalOptions[] =
    "Device options, given before the command:\n"
    "  --xml FILE|URL   a description (plain or zipped file, or a location URL: file:, http:,\n"
    "                   local:NAME;ADDRESS;LENGTH) over a memory device whose registers read 0\n"
    "  --memory FILE    with --xml: the memory device's register image, from address 0\n"
    "  --gev ADDRESS    a GigE Vision device\n"
    "  --serial PATH[:BAUD]\n"
    "                   a Camera Link camera on a serial port (raw, 8N1; 9600 baud without BAUD),\n"
    "                   with the first description it lists\n"
    "  --gentl PRODUCER[:DEVICE]\n"
    "                   a device of a GenTL producer: a .cti file's path, or its name looked for in\n"
    "                   GENICAM_GENTL64_PATH (see 'producers'); DEVICE is its identifier, serial\n"
    "                   number or user name, the first device without it\n"
    "Without one, the commands use the built-in software camera (see 'demo').\n"
    "\n"
    "Output option, given before the command:\n"
    "  --json           tree, get, info, files, discover and version print one JSON document,\n"
    "                   and a failure {\"error\": ..., \"code_name\": ...}\n";

void PrintCommandUsage(std::ostream& out, const Command& command) {
    out << "usage: lxgenicam [device options] " << command.name;
    if (*command.arguments)
        out << ' ' << command.arguments;
    out << "\n  " << command.summary << '\n' << command.details;
}

void PrintUsage(std::ostream& out) {
    out << "usage: lxgenicam [device options] <command> [<arguments>]\n"
           "       lxgenicam <command> --help\n"
           "\n"
        << kGlobalOptions
        << "\n"
           "Commands:\n";
    size_t width = 0;
    for (const Command& command : Commands())
        width = std::max(width, std::strlen(command.name));
    for (const Command& command : Commands()) {
        out << "  " << command.name << std::string(width - std::strlen(command.name) + 2, ' ')
            << command.summary << '\n';
    }
    out << "\nExit codes: 0 success, 1 a failed operation, 2 wrong use.\n";
}

bool IsHelpOption(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

int WrongUse(const std::string& message) {
    NoteFailure(LxResult(LxResultCode::INVALID_PARAMETER, LxString(message.c_str())));
    std::cerr << "lxgenicam: " << message << "\n\n";
    PrintUsage(std::cerr);
    return 2;
}

int Dispatch(const std::vector<std::string>& args) {
    DeviceOptions options;
    size_t next = 0;
    while (next < args.size() && args[next].compare(0, 2, "--") == 0 && !IsHelpOption(args[next])) {
        const std::string& option = args[next];
        std::string* value = option == "--xml"      ? &options.xml
                             : option == "--memory" ? &options.memory
                             : option == "--gev"    ? &options.gev
                             : option == "--serial" ? &options.serial
                             : option == "--gentl"  ? &options.gentl
                                                    : nullptr;
        if (option == "--version") {
            ++next;
            continue;
        }
        if (option == "--json") {
            SetJsonOutput(true);
            ++next;
            continue;
        }
        if (!value)
            return WrongUse("unknown option '" + option + "'");
        if (next + 1 >= args.size() || args[next + 1].empty())
            return WrongUse("option " + option + " needs a value");
        *value = args[next + 1];
        next += 2;
    }
    if (!options.memory.empty() && options.xml.empty())
        return WrongUse("--memory needs --xml");
    if (!options.xml.empty() && !options.gev.empty())
        return WrongUse("give either --xml or --gev, not both");
    const int devices =
        !options.xml.empty() + !options.gev.empty() + !options.serial.empty() + !options.gentl.empty();
    if (!options.serial.empty() && devices > 1)
        return WrongUse("give only one of --xml, --gev and --serial");
    if (!options.gentl.empty() && devices > 1)
        return WrongUse("give only one of --xml, --gev, --serial and --gentl");
    Session session(options);
    if (next == args.size())
        return RunVersion(session, {});
    const std::string& name = args[next];
    if (IsHelpOption(name) || name == "help") {
        if (next + 1 < args.size()) {
            if (const Command* command = FindCommand(args[next + 1])) {
                PrintCommandUsage(std::cout, *command);
                return 0;
            }
            return WrongUse("unknown command '" + args[next + 1] + "'");
        }
        PrintUsage(std::cout);
        return 0;
    }
    const Command* command = FindCommand(name);
    if (!command)
        return WrongUse("unknown command '" + name + "'");
    std::vector<std::string> rest(args.begin() + static_cast<std::ptrdiff_t>(next) + 1, args.end());
    if (std::any_of(rest.begin(), rest.end(), IsHelpOption)) {
        PrintCommandUsage(std::cout, *command);
        return 0;
    }
    return command->run(session, rest);
}

}  // namespace

int UsageError(const char* name, const std::string& message) {
    NoteFailure(LxResult(LxResultCode::INVALID_PARAMETER, LxString(message.c_str())));
    std::cerr << "lxgenicam " << name << ": " << message << '\n';
    if (const Command* command = FindCommand(name))
        PrintCommandUsage(std::cerr, *command);
    return 2;
}

int Failure(const std::string& message) {
    return Failure(LxResult(LxResultCode::GENERIC_ERROR, LxString(message.c_str())));
}

int Failure(const LxResult& result, const std::string& prefix) {
    const std::string message = prefix + result.GetDescription().str();
    NoteFailure(LxResult(result.GetCode(), result.GetSecondCode(), LxString(message.c_str())));
    std::cerr << "lxgenicam: " << message << '\n';
    return 1;
}

}  // namespace LxTool

int main(int argc, char** argv) {
    // The tool reports failures itself; the library's log lines appear only when asked for.
    if (!std::getenv("LXGENICAM_LOG_LEVEL"))
        QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_ERROR + 1);
    try {
        return LxTool::FinishJson(LxTool::Dispatch(std::vector<std::string>(argv + 1, argv + argc)));
    } catch (const std::exception& error) {
        return LxTool::FinishJson(LxTool::Failure(error.what()));
    }
}
