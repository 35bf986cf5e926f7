// lxgenicam run [FILE]: several commands on one device, one per line.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"

namespace LxTool {
namespace {

// Splits a line into words at blanks; double or single quotes keep blanks inside a word.
bool SplitWords(const std::string& line, std::vector<std::string>& words) {
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (char c : line) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return quote == 0;
}

}  // namespace

int RunScript(Session& session, const std::vector<std::string>& args) {
    if (args.size() > 1)
        return UsageError("run", "expected at most one file name");
    std::ifstream file;
    if (!args.empty() && args[0] != "-") {
        file.open(args[0]);
        if (!file)
            return Failure("cannot read " + args[0]);
    }
    std::istream& in = file.is_open() ? static_cast<std::istream&>(file) : std::cin;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<std::string> words;
        if (!SplitWords(line, words))
            return Failure("line " + std::to_string(number) + ": a quote is not closed");
        if (words.empty() || words[0][0] == '#')
            continue;
        const Command* command = FindCommand(words[0]);
        if (!command || command->run == RunScript)
            return Failure("line " + std::to_string(number) + ": unknown command '" + words[0] + "'");
        const int status = command->run(session, std::vector<std::string>(words.begin() + 1, words.end()));
        if (status != 0)
            return status;
    }
    return 0;
}

}  // namespace LxTool
