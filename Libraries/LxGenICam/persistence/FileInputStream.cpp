#include "FileInputStream.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "LxResultCodes.h"
#include "RecordText.h"

namespace LxGenICamLib {

namespace {
const size_t kChunkSize = 64 * 1024;
}

FileInputStream::FileInputStream(std::string path, size_t maxLineLength)
    : m_path(std::move(path)), m_maxLineLength(maxLineLength) {}

FileInputStream::~FileInputStream() {
    if (m_file)
        std::fclose(m_file);
}

QoUtilsLib::Result FileInputStream::Open() {
    if (m_file)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is already open",
                                  m_path.c_str());
    m_file = std::fopen(m_path.c_str(), "rbe");
    if (!m_file)
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot open settings file '%s': %s",
                                  m_path.c_str(), std::strerror(errno));
    struct stat status;
    if (::fstat(::fileno(m_file), &status) == 0 && S_ISDIR(status.st_mode)) {
        std::fclose(m_file);
        m_file = nullptr;
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot open settings file '%s': %s",
                                  m_path.c_str(), std::strerror(EISDIR));
    }
    m_buffer.resize(kChunkSize);
    m_position = m_end = 0;
    m_lineNumber = 0;
    m_problems.clear();
    m_problemCount = 0;
    m_readFailure = QoUtilsLib::Result();
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result FileInputStream::Close() {
    if (!m_file)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    std::fclose(m_file);
    m_file = nullptr;
    // An over-long line may have left a big buffer behind.
    std::string().swap(m_line);
    std::vector<char>().swap(m_buffer);
    if (!m_readFailure.IsOK())
        return m_readFailure;
    if (m_problemCount == 0)
        return QoUtilsLib::Result(LxResultCode::OK);
    std::string message = "Settings file '" + m_path + "' " + m_problems.front();
    if (m_problemCount > 1)
        message += " (and " + std::to_string(m_problemCount - 1) + " more unreadable lines)";
    return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "%s", message.c_str());
}

void FileInputStream::Problem(const std::string& text) {
    ++m_problemCount;
    if (m_problems.size() < kMaxProblems)
        m_problems.push_back("line " + std::to_string(m_lineNumber) + ": " + text);
}

FileInputStream::LineStatus FileInputStream::NextLine() {
    m_line.clear();
    bool tooLong = false;
    bool started = false;
    for (;;) {
        if (m_position == m_end) {
            const size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
            if (got == 0) {
                if (std::ferror(m_file)) {
                    m_readFailure.Set(LxResultCode::CANNOT_OPEN_FILE,
                                      "Cannot read settings file '%s' after line %llu: %s", m_path.c_str(),
                                      static_cast<unsigned long long>(m_lineNumber), std::strerror(errno));
                    return LineStatus::Failed;
                }
                if (!started)
                    return LineStatus::End;
                ++m_lineNumber;
                return tooLong ? LineStatus::TooLong : LineStatus::Line;
            }
            m_position = 0;
            m_end = got;
        }
        started = true;
        const char* start = m_buffer.data() + m_position;
        const size_t available = m_end - m_position;
        const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
        const size_t segment = lineFeed ? static_cast<size_t>(lineFeed - start) : available;
        // Past the limit the rest of the line is only scanned for its end, never kept.
        if (!tooLong) {
            if (segment > m_maxLineLength - m_line.size()) {
                tooLong = true;
                std::string().swap(m_line);
            } else {
                m_line.append(start, segment);
            }
        }
        m_position += segment;
        if (lineFeed) {
            ++m_position;
            ++m_lineNumber;
            return tooLong ? LineStatus::TooLong : LineStatus::Line;
        }
    }
}

QoUtilsLib::Result FileInputStream::Read(std::string& name, std::string& value) {
    if (!m_file)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    if (!m_readFailure.IsOK())
        return m_readFailure;
    std::string reason;
    for (;;) {
        switch (NextLine()) {
            case LineStatus::End:
                return QoUtilsLib::Result(LxResultCode::NOT_FOUND);
            case LineStatus::Failed:
                return m_readFailure;
            case LineStatus::TooLong:
                Problem("longer than " + std::to_string(m_maxLineLength) + " bytes");
                continue;
            case LineStatus::Line:
                break;
        }
        const char* text = m_line.data();
        size_t length = m_line.size();
        if (m_lineNumber == 1 && length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
            text += 3;
            length -= 3;
        }
        if (length > 0 && text[length - 1] == '\r')
            --length;
        if (length == 0)
            continue;
        if (RecordText::ParseLine(text, length, name, value, reason))
            return QoUtilsLib::Result(LxResultCode::OK);
        Problem(reason);
    }
}

}  // namespace LxGenICamLib
