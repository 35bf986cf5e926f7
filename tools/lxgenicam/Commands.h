#pragma once

#include <string>
#include <vector>

#include "LxResult.h"

// The subcommands of the lxgenicam tool. A command gets the arguments after its name and returns
// the process exit code: 0 success, 1 a failed operation, 2 wrong use (see UsageError).
namespace LxTool {

class Session;

using CommandFunction = int (*)(Session& session, const std::vector<std::string>& args);

struct Command {
    const char* name;
    const char* arguments;  // synopsis of the arguments, "" when there are none
    const char* summary;    // one line for the command list
    const char* details;    // more lines for `<command> --help`, "" when the summary says it all
    CommandFunction run;
};

// Every command, in the order the help lists them.
const std::vector<Command>& Commands();

// The command of that name, or null.
const Command* FindCommand(const std::string& name);

// Prints "lxgenicam <name>: <message>" and the command's usage to standard error; returns 2.
int UsageError(const char* name, const std::string& message);
// Prints "lxgenicam: <message>" to standard error; returns 1. The failure is noted for --json:
// with the result's code, or GENERIC_ERROR.
int Failure(const std::string& message);
int Failure(const LxResult& result, const std::string& prefix = "");

// The commands, each family in its own Command<Family>.cpp.
int RunVersion(Session& session, const std::vector<std::string>& args);
int RunTree(Session& session, const std::vector<std::string>& args);
int RunGet(Session& session, const std::vector<std::string>& args);
int RunSet(Session& session, const std::vector<std::string>& args);
int RunExec(Session& session, const std::vector<std::string>& args);
int RunInfo(Session& session, const std::vector<std::string>& args);
int RunXml(Session& session, const std::vector<std::string>& args);
int RunSave(Session& session, const std::vector<std::string>& args);
int RunLoad(Session& session, const std::vector<std::string>& args);
int RunScript(Session& session, const std::vector<std::string>& args);
int RunDiscover(Session& session, const std::vector<std::string>& args);
int RunDemo(Session& session, const std::vector<std::string>& args);
int RunFiles(Session& session, const std::vector<std::string>& args);
int RunFile(Session& session, const std::vector<std::string>& args);
int RunProducers(Session& session, const std::vector<std::string>& args);
int RunGrab(Session& session, const std::vector<std::string>& args);
int RunServe(Session& session, const std::vector<std::string>& args);
int RunCompletion(Session& session, const std::vector<std::string>& args);

}  // namespace LxTool
