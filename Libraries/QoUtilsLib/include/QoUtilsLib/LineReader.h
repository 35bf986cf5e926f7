#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "LxExport.h"

namespace QoUtilsLib {

// Reads a text file line by line, with a bound on the length of a line and one on the whole
// file, so that a source without end (/dev/zero given as standard input) ends in an error instead
// of filling memory or running for ever.
//
// Only regular files and the process's standard input are read. A FIFO or a device named by a
// path is refused: opening a FIFO without a writer, or reading a device, may never end. A path
// that names the file standard input already is (/dev/stdin) is read like standard input.
//
// Reads take what the source has at the moment, so the lines of a pipe come as they are written.
class LX_EXPORT LineReader {
public:
    enum class Status {
        Line,     // a line, without its line feed
        TooLong,  // a line longer than the limit, passed over to its end without being kept
        End,      // no more lines
        Failed,   // the source could not be read further, or is larger than the limit: Error()
    };

    static constexpr size_t kDefaultMaxLineLength = 16u << 20;
    static constexpr uint64_t kDefaultMaxSize = 256u << 20;

    explicit LineReader(size_t maxLineLength = kDefaultMaxLineLength, uint64_t maxSize = kDefaultMaxSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False with the reason in Error() when the file cannot be opened or is not a regular file.
    bool Open(const std::string& path);
    void OpenStandardInput();
    // Standard input stays open.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    Status Next(std::string& line);
    // The number of the line Next gave last, from 1.
    uint64_t LineNumber() const { return m_lineNumber; }
    const std::string& Error() const { return m_error; }

private:
    void Start(int fd, bool owned);
    // Refills the buffer; false at the end of the source or on a failure (m_error set).
    bool Fill();

    size_t m_maxLineLength;
    uint64_t m_maxSize;
    int m_fd = -1;
    bool m_owned = false;
    std::vector<char> m_buffer;
    size_t m_position = 0;
    size_t m_end = 0;
    uint64_t m_total = 0;
    uint64_t m_lineNumber = 0;
    std::string m_error;
};

}  // namespace QoUtilsLib
