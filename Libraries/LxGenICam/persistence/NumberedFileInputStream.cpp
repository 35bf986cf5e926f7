#include "NumberedFileInputStream.h"

#include <iterator>

namespace LxGenICamLib {

NumberedFileInputStream::NumberedFileInputStream(const std::string& path, std::list<std::string>& problems)
    : m_file(path), m_problems(problems) {}

NumberedFileInputStream::~NumberedFileInputStream() = default;

QoUtilsLib::Result NumberedFileInputStream::Open() {
    return m_file.Open();
}

QoUtilsLib::Result NumberedFileInputStream::Close() {
    Number();
    return m_file.Close();
}

QoUtilsLib::Result NumberedFileInputStream::Read(std::string& name, std::string& value) {
    // What was reported since the last read belongs to the record that read gave.
    Number();
    QoUtilsLib::Result result = m_file.Read(name, value);
    m_line = result.IsOK() ? m_file.GetLineNumber() : 0;
    return result;
}

void NumberedFileInputStream::Number() {
    auto problem = m_problems.begin();
    std::advance(problem, m_numbered);
    for (; problem != m_problems.end() && m_line != 0; ++problem)
        *problem = "line " + std::to_string(m_line) + ": " + *problem;
    m_numbered = m_problems.size();
}

}  // namespace LxGenICamLib
