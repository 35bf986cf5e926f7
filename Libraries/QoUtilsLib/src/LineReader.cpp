#include "QoUtilsLib/LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace QoUtilsLib {

namespace {
const size_t kChunkSize = 64 * 1024;

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

LineReader::LineReader(size_t maxLineLength, uint64_t maxSize)
    : m_maxLineLength(maxLineLength), m_maxSize(maxSize) {}

LineReader::~LineReader() {
    Close();
}

bool LineReader::Open(const std::string& path) {
    Close();
    m_error.clear();
    // Without blocking: opening a FIFO that has no writer would wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    struct stat file {};
    struct stat input {};
    if (::fstat(fd, &file) != 0) {
        m_error = std::strerror(errno);
    } else if (S_ISDIR(file.st_mode)) {
        m_error = std::strerror(EISDIR);
    } else if (!S_ISREG(file.st_mode) && !(::fstat(STDIN_FILENO, &input) == 0 && SameFile(file, input))) {
        m_error = "not a regular file";
    }
    if (!m_error.empty()) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Start(fd, true);
    return true;
}

void LineReader::OpenStandardInput() {
    Close();
    m_error.clear();
    Start(STDIN_FILENO, false);
}

void LineReader::Start(int fd, bool owned) {
    m_fd = fd;
    m_owned = owned;
    m_buffer.resize(kChunkSize);
    m_position = m_end = 0;
    m_total = 0;
    m_lineNumber = 0;
}

void LineReader::Close() {
    if (m_fd >= 0 && m_owned)
        ::close(m_fd);
    m_fd = -1;
    std::vector<char>().swap(m_buffer);
}

bool LineReader::Fill() {
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buffer.data(), m_buffer.size());
        if (got > 0) {
            m_total += static_cast<uint64_t>(got);
            if (m_total > m_maxSize) {
                m_error = "more than " + std::to_string(m_maxSize) + " bytes";
                return false;
            }
            m_position = 0;
            m_end = static_cast<size_t>(got);
            return true;
        }
        if (got == 0)
            return false;
        if (errno == EINTR)
            continue;
        // Standard input may have been left non-blocking by whoever opened it.
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd wait{m_fd, POLLIN, 0};
            ::poll(&wait, 1, -1);
            continue;
        }
        m_error = std::strerror(errno);
        return false;
    }
}

LineReader::Status LineReader::Next(std::string& line) {
    line.clear();
    if (m_fd < 0 && m_error.empty())
        m_error = "not open";
    if (!m_error.empty())
        return Status::Failed;
    bool tooLong = false;
    bool started = false;
    for (;;) {
        if (m_position == m_end && !Fill()) {
            if (!m_error.empty())
                return Status::Failed;
            if (!started)
                return Status::End;
            ++m_lineNumber;
            return tooLong ? Status::TooLong : Status::Line;
        }
        started = true;
        const char* start = m_buffer.data() + m_position;
        const size_t available = m_end - m_position;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t segment = lineFeed ? static_cast<size_t>(lineFeed - start) : available;
        // Past the limit the rest of the line is only scanned for its end, never kept.
        if (!tooLong) {
            if (segment > m_maxLineLength - line.size()) {
                tooLong = true;
                std::string().swap(line);
            } else {
                line.append(start, segment);
            }
        }
        m_position += segment;
        if (lineFeed) {
            ++m_position;
            ++m_lineNumber;
            return tooLong ? Status::TooLong : Status::Line;
        }
    }
}

}  // namespace QoUtilsLib
