#pragma once

#include <cstdio>
#include <string>

namespace LxImageLib {

// A file being written: removed again unless Commit succeeds, so that a failed write leaves
// nothing half-written behind.
class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    FILE* Handle() const { return m_file; }
    bool Write(const void* data, size_t size);
    // Closes the file; false when the data could not all be written.
    bool Commit();
    // The system's reason for the last failure.
    const std::string& Error() const { return m_error; }

private:
    std::string m_path;
    FILE* m_file = nullptr;
    bool m_committed = false;
    std::string m_error;
};

}  // namespace LxImageLib
