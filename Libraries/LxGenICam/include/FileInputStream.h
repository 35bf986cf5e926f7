#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LxExport.h"
#include "IInputStream.h"
#include "QoUtilsLib/LineReader.h"

namespace LxGenICamLib {

// Reads the records of a file that FileOutputStream wrote: one record a line, the name and the
// value separated by the first tab, with the escapes \\ \t \n \r and \xHH. Line feeds end lines;
// a carriage return before one (a file edited elsewhere), a byte order mark at the start, empty
// lines and a last line without a line feed are accepted.
//
// A line that cannot be read (no tab, a NUL byte, an unknown escape or one cut short, longer than
// the line limit) is skipped so that the records after it are still restored, and reported by
// Close: CANNOT_OPEN_FILE naming the file, the first such line by number and what is wrong with
// it, and how many more there were. GetProblems lists them all (the first kMaxProblems). A line
// over the limit is passed over without being held in memory.
class LX_EXPORT FileInputStream : public IInputStream {
public:
    // Longest line accepted, in bytes of the file: far above any value a device holds (a register
    // of a few megabytes, written as hexadecimal text), and a bound on the memory a read takes.
    static constexpr size_t kDefaultMaxLineLength = QoUtilsLib::LineReader::kDefaultMaxLineLength;
    // Largest file read: far above the settings of any device.
    static constexpr uint64_t kDefaultMaxSize = QoUtilsLib::LineReader::kDefaultMaxSize;
    static constexpr size_t kMaxProblems = 100;

    explicit FileInputStream(std::string path, size_t maxLineLength = kDefaultMaxLineLength,
                             uint64_t maxSize = kDefaultMaxSize);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    // CANNOT_OPEN_FILE when the file cannot be opened or is not a regular file; STATE_ERROR when
    // already open.
    QoUtilsLib::Result Open() override;
    // OK when every line was read; else the first problem (CANNOT_OPEN_FILE). STATE_ERROR when
    // not open.
    QoUtilsLib::Result Close() override;
    // The next record; NOT_FOUND after the last one, CANNOT_OPEN_FILE when the file cannot be read
    // further or is larger than the size limit, STATE_ERROR when not open.
    QoUtilsLib::Result Read(std::string& name, std::string& value) override;

    const std::string& GetPath() const { return m_path; }
    // The line of the file the last record came from, from 1.
    uint64_t GetLineNumber() const { return m_reader.LineNumber(); }
    // "line N: what is wrong", one entry per line that was skipped, since the last Open.
    const std::vector<std::string>& GetProblems() const { return m_problems; }

private:
    void Problem(const std::string& text);

    std::string m_path;
    size_t m_maxLineLength;
    QoUtilsLib::LineReader m_reader;
    std::string m_line;
    std::vector<std::string> m_problems;
    uint64_t m_problemCount = 0;
    QoUtilsLib::Result m_readFailure;
};

}  // namespace LxGenICamLib
