// lxgenicam run [FILE]: several commands on one device, one per line.
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceSession.h"
#include "QoUtilsLib/LineReader.h"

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
    // Bounded, and only a regular file or standard input: a script without end (/dev/zero) or a
    // FIFO without a writer ends in an error instead of running for ever.
    QoUtilsLib::LineReader in;
    const bool fromFile = !args.empty() && args[0] != "-";
    const std::string source = fromFile ? args[0] : "standard input";
    if (!fromFile)
        in.OpenStandardInput();
    else if (!in.Open(source))
        return Failure("cannot read " + source + ": " + in.Error());
    std::string line;
    for (;;) {
        const QoUtilsLib::LineReader::Status status = in.Next(line);
        if (status == QoUtilsLib::LineReader::Status::End)
            break;
        const uint64_t number = in.LineNumber();
        if (status == QoUtilsLib::LineReader::Status::Failed)
            return Failure("cannot read " + source + " after line " + std::to_string(number) + ": " +
                           in.Error());
        if (status == QoUtilsLib::LineReader::Status::TooLong)
            return Failure("line " + std::to_string(number) + ": longer than " +
                           std::to_string(QoUtilsLib::LineReader::kDefaultMaxLineLength) + " bytes");
        std::vector<std::string> words;
        if (!SplitWords(line, words))
            return Failure("line " + std::to_string(number) + ": a quote is not closed");
        if (words.empty() || words[0][0] == '#')
            continue;
        const Command* command = FindCommand(words[0]);
        if (!command || command->run == RunScript)
            return Failure("line " + std::to_string(number) + ": unknown command '" + words[0] + "'");
        const int exitCode = command->run(session, std::vector<std::string>(words.begin() + 1, words.end()));
        // A script on the other end of a pipe reads each answer before it sends the next command.
        std::cout.flush();
        if (exitCode != 0)
            return exitCode;
    }
    return 0;
}

}  // namespace LxTool
