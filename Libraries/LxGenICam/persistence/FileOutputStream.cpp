#include "FileOutputStream.h"

#include <utility>

#include "LxResultCodes.h"
#include "RecordText.h"

namespace LxGenICamLib {

FileOutputStream::FileOutputStream(std::string path) : m_path(std::move(path)), m_file(m_path) {}

FileOutputStream::~FileOutputStream() = default;

QoUtilsLib::Result FileOutputStream::Open() {
    if (m_file.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is already open",
                                  m_path.c_str());
    m_failure = QoUtilsLib::Result();
    if (m_path.empty())
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "No settings file name given");
    if (!m_file.Open())
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot create settings file '%s': %s",
                                  m_path.c_str(), m_file.Error().c_str());
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result FileOutputStream::Write(const std::string& name, const std::string& value) {
    if (!m_file.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    if (!m_failure.IsOK())
        return m_failure;
    m_line.clear();
    RecordText::AppendEscaped(name, m_line);
    m_line.push_back('\t');
    RecordText::AppendEscaped(value, m_line);
    m_line.push_back('\n');
    if (!m_file.Write(m_line.data(), m_line.size()))
        m_failure.Set(LxResultCode::GENERIC_ERROR, "Cannot write settings file '%s': %s", m_path.c_str(),
                      m_file.Error().c_str());
    return m_failure;
}

void FileOutputStream::Abandon(const std::string& reason) {
    if (m_file.IsOpen() && m_failure.IsOK())
        m_failure.Set(LxResultCode::GENERIC_ERROR, "Settings file '%s' left as it was: %s", m_path.c_str(),
                      reason.c_str());
}

QoUtilsLib::Result FileOutputStream::Close() {
    if (!m_file.IsOpen())
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    if (!m_failure.IsOK()) {
        m_file.Discard();
        return m_failure;
    }
    if (!m_file.Commit())
        return QoUtilsLib::Result(LxResultCode::GENERIC_ERROR, "Cannot write settings file '%s': %s",
                                  m_path.c_str(), m_file.Error().c_str());
    return QoUtilsLib::Result(LxResultCode::OK);
}

}  // namespace LxGenICamLib
