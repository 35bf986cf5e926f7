// lxgenicam completion: the bash completion script, and the names it asks the tool for.
#include <algorithm>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "JsonOutput.h"

namespace LxTool {
namespace {

// The options of a command, as its synopsis names them: "--visibility LEVEL" gives --visibility.
std::string OptionsOf(const Command& command) {
    std::istringstream words(command.arguments);
    std::string word, options;
    while (words >> word) {
        word.erase(0, word.find_first_not_of("[|"));
        if (word.compare(0, 2, "--") != 0)
            continue;
        word.erase(word.find_last_not_of("]|") + 1);
        options += (options.empty() ? "" : " ") + word;
    }
    return options + (options.empty() ? "" : " ") + "--help";
}

// The script; the commands and their options come from the table of commands. Feature names,
// enumeration entries and device files come from the tool itself, on the device that the device
// options already typed name (a GigE Vision camera without taking its control), within 3 s.
std::string CompletionScript() {
    std::string commands, options;
    for (const Command& command : Commands()) {
        commands += (commands.empty() ? "" : " ") + std::string(command.name);
        options += std::string("        ") + command.name + ") echo '" + OptionsOf(command) + "' ;;\n";
    }
    return R"SH(# bash completion for lxgenicam: source <(lxgenicam completion bash)
_lxgenicam_options() {
    case "$1" in
)SH" + options +
           R"SH(    esac
}

# Asks the tool being completed, with the device options typed, for names: names [--kind KIND...],
# entries FEATURE or files.
_lxgenicam_ask() {
    timeout 3 "${_lxgenicam_tool}" "${_lxgenicam_device[@]}" completion "$@" 2>/dev/null
}

_lxgenicam() {
    local line="${COMP_LINE:0:COMP_POINT}"
    local cur="${line##*[[:space:]]}"
    local prev="${COMP_WORDS[COMP_CWORD-1]}"
    _lxgenicam_tool="${COMP_WORDS[0]}"
    _lxgenicam_device=()
    COMPREPLY=()
    # The device options and the command typed before the word being completed.
    local i=1 command="" first=0
    while [ "$i" -lt "$COMP_CWORD" ]; do
        case "${COMP_WORDS[i]}" in
            --xml|--memory|--gev|--serial|--gentl)
                _lxgenicam_device+=("${COMP_WORDS[i]}" "${COMP_WORDS[i+1]}")
                i=$((i + 2))
                continue ;;
            -*) ;;
            *) command="${COMP_WORDS[i]}"; first=$((i + 1)); break ;;
        esac
        i=$((i + 1))
    done
    case "$prev" in
        --xml|--memory|--serial|--gentl|-o) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --gev|--port|--bind|--address|--timeout|--mode|-n) return ;;
        --interface) COMPREPLY=($(compgen -W "$(ls /sys/class/net 2>/dev/null)" -- "$cur")); return ;;
        --visibility) COMPREPLY=($(compgen -W "beginner expert guru invisible" -- "$cur")); return ;;
    esac
    if [ -z "$command" ]; then
        if [[ "$cur" == -* ]]; then
            COMPREPLY=($(compgen -W "--xml --memory --gev --serial --gentl --json --help" -- "$cur"))
        else
            COMPREPLY=($(compgen -W ")SH" +
           commands + R"SH( help" -- "$cur"))
        fi
        return
    fi
    if [[ "$cur" == -* ]]; then
        COMPREPLY=($(compgen -W "$(_lxgenicam_options "$command")" -- "$cur"))
        return
    fi
    local position=$((COMP_CWORD - first))
    case "$command" in
        get|info) COMPREPLY=($(compgen -W "$(_lxgenicam_ask names)" -- "$cur")) ;;
        exec) COMPREPLY=($(compgen -W "$(_lxgenicam_ask names --kind command)" -- "$cur")) ;;
        set|grab)
            if [[ "$cur" == *=* ]]; then
                local name="${cur%%=*}"
                COMPREPLY=($(compgen -W "$(_lxgenicam_ask entries "$name")" -- "${cur#*=}"))
                # Where = breaks words, bash puts in only what follows it.
                [[ "$COMP_WORDBREAKS" == *=* ]] || COMPREPLY=("${COMPREPLY[@]/#/$name=}")
            else
                COMPREPLY=($(compgen -S = -W "$(_lxgenicam_ask names --kind integer float enumeration boolean string register)" -- "$cur"))
                compopt -o nospace 2>/dev/null
            fi ;;
        file)
            local action="${COMP_WORDS[first]}"
            if [ "$position" -eq 0 ]; then
                COMPREPLY=($(compgen -W "get put" -- "$cur"))
            elif { [ "$action" = get ] && [ "$position" -eq 1 ]; } || { [ "$action" = put ] && [ "$position" -eq 2 ]; }; then
                COMPREPLY=($(compgen -W "$(_lxgenicam_ask files)" -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        save|load|xml|run) COMPREPLY=($(compgen -f -- "$cur")) ;;
        completion) [ "$position" -eq 0 ] && COMPREPLY=($(compgen -W "bash" -- "$cur")) ;;
        help) COMPREPLY=($(compgen -W ")SH" +
           commands + R"SH(" -- "$cur")) ;;
    esac
}
complete -F _lxgenicam lxgenicam
)SH";
}

// Opens the device for the names: a GigE Vision camera only watched, so that completing a
// command line never takes the camera from the application that controls it.
LxDevice* OpenForNames(Session& session, LxDevice& device) {
    LxDeviceSource source = SourceOf(session.Options());
    source.access = LxGevAccess::Monitor;
    const LxResult result = device.Open(source);
    if (!result.IsOK()) {
        Failure(result);
        return nullptr;
    }
    return &device;
}

int PrintNames(Session& session, const std::vector<std::string>& args) {
    std::set<std::string> kinds;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--kind")
            kinds.insert(args[i]);
    }
    LxDevice device;
    if (!OpenForNames(session, device))
        return 1;
    const LxGenParameterArray& array = *device.GetParameters();
    for (uint32_t i = 0; i < array.GetCount(); ++i) {
        const LxGenParameter* parameter = array.Get(i);
        if (parameter && (kinds.empty() || kinds.count(LxFeatureKindName(*parameter))))
            std::cout << parameter->GetName().str() << '\n';
    }
    return 0;
}

int PrintEntries(Session& session, const std::string& name) {
    LxDevice device;
    if (!OpenForNames(session, device))
        return 1;
    LxFeatureInfo info;
    const LxResult result = LxFeatureInfo::Describe(*device.GetParameters(), name, info);
    if (!result.IsOK())
        return Failure(result);
    for (const LxFeatureEntry& entry : info.entries) {
        if (entry.available)
            std::cout << entry.name.str() << '\n';
    }
    return 0;
}

int PrintFiles(Session& session) {
    LxDevice device;
    if (!OpenForNames(session, device))
        return 1;
    LxStringList names;
    const LxResult listed = ListDeviceFileNames(device.GetParameters(), names);
    if (!listed.IsOK())
        return Failure(listed);
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        std::cout << names[i].str() << '\n';
    return 0;
}

}  // namespace

int RunCompletion(Session& session, const std::vector<std::string>& args) {
    const std::string what = args.empty() ? "" : args[0];
    if (what == "bash" && args.size() == 1) {
        std::cout << CompletionScript();
        return 0;
    }
    if (what == "names")
        return PrintNames(session, args);
    if (what == "entries" && args.size() == 2)
        return PrintEntries(session, args[1]);
    if (what == "files" && args.size() == 1)
        return PrintFiles(session);
    return UsageError("completion", "expected 'bash'");
}

}  // namespace LxTool
