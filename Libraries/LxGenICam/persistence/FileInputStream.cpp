#include "FileInputStream.h"

#include <cstring>
#include <utility>

#include "LxResultCodes.h"
#include "RecordText.h"

namespace LxGenICamLib {

FileInputStream::FileInputStream(std::string path, size_t maxLineLength, uint64_t maxSize)
    : m_path(std::move(path)), m_maxLineLength(maxLineLength), m_reader(maxLineLength, maxSize) {}

FileInputStream::~FileInputStream() = default;

QoUtilsLib::Result FileInputStream::Open() {
    if (m_reader.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is already open",
                                  m_path.c_str());
    if (!m_reader.Open(m_path))
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot open settings file '%s': %s",
                                  m_path.c_str(), m_reader.Error().c_str());
    m_problems.clear();
    m_problemCount = 0;
    m_readFailure = QoUtilsLib::Result();
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result FileInputStream::Close() {
    if (!m_reader.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    m_reader.Close();
    // An over-long line may have left a big buffer behind.
    std::string().swap(m_line);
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
        m_problems.push_back("line " + std::to_string(m_reader.LineNumber()) + ": " + text);
}

QoUtilsLib::Result FileInputStream::Read(std::string& name, std::string& value) {
    if (!m_reader.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    if (!m_readFailure.IsOK())
        return m_readFailure;
    std::string reason;
    for (;;) {
        switch (m_reader.Next(m_line)) {
            case QoUtilsLib::LineReader::Status::End:
                return QoUtilsLib::Result(LxResultCode::NOT_FOUND);
            case QoUtilsLib::LineReader::Status::Failed:
                m_readFailure.Set(LxResultCode::CANNOT_OPEN_FILE,
                                  "Cannot read settings file '%s' after line %llu: %s", m_path.c_str(),
                                  static_cast<unsigned long long>(m_reader.LineNumber()),
                                  m_reader.Error().c_str());
                return m_readFailure;
            case QoUtilsLib::LineReader::Status::TooLong:
                Problem("longer than " + std::to_string(m_maxLineLength) + " bytes");
                continue;
            case QoUtilsLib::LineReader::Status::Line:
                break;
        }
        const char* text = m_line.data();
        size_t length = m_line.size();
        if (m_reader.LineNumber() == 1 && length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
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
