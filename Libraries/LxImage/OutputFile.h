#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "QoUtilsLib/FileReplacement.h"

namespace LxImageLib {

// Where the writers put an image's bytes: a file, or memory.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
};

// A file being written: it takes the name only once complete (Commit), so that no program ever
// finds a cut-off image under it, whenever the writer stops; a failed or abandoned write leaves
// what was there before.
class OutputFile : public ByteSink {
public:
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    bool IsOpen() const { return m_file.IsOpen(); }
    bool Write(const void* data, size_t size) override { return m_file.Write(data, size); }
    // Puts the file in its place; false when the data could not all be written.
    bool Commit() { return m_file.Commit(); }
    // The system's reason for the last failure.
    const std::string& Error() const { return m_file.Error(); }

private:
    QoUtilsLib::FileReplacement m_file;
};

// Bytes gathered in memory.
class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Write(const void* data, size_t size) override {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        return true;
    }

private:
    std::vector<uint8_t>& m_bytes;
};

}  // namespace LxImageLib
