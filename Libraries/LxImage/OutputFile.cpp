#include "OutputFile.h"

#include <cerrno>
#include <cstring>

namespace LxImageLib {

OutputFile::OutputFile(const std::string& path) : m_path(path) {
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file)
        m_error = std::strerror(errno);
}

OutputFile::~OutputFile() {
    if (m_file)
        std::fclose(m_file);
    if (m_file && !m_committed)
        std::remove(m_path.c_str());
}

bool OutputFile::Write(const void* data, size_t size) {
    if (size == 0 || std::fwrite(data, 1, size, m_file) == size)
        return true;
    m_error = std::strerror(errno);
    return false;
}

bool OutputFile::Commit() {
    const bool flushed = std::fflush(m_file) == 0 && !std::ferror(m_file);
    if (!flushed)
        m_error = std::strerror(errno);
    const bool closed = std::fclose(m_file) == 0;
    if (flushed && !closed)
        m_error = std::strerror(errno);
    m_committed = flushed && closed;
    if (!m_committed)
        std::remove(m_path.c_str());
    m_file = nullptr;
    return m_committed;
}

}  // namespace LxImageLib
