#pragma once

#include <iterator>
#include <list>
#include <string>

#include "LxGenICam.h"

namespace LxTool {

// Reads a settings file for a load and puts the number of its line before each problem the load
// reports with a record, so that a refused line can be found in the file.
class NumberedSettingsFile : public LxGenICamLib::IInputStream {
public:
    NumberedSettingsFile(const std::string& path, std::list<std::string>& problems)
        : m_file(path), m_problems(problems) {}

    QoUtilsLib::Result Open() override { return m_file.Open(); }
    QoUtilsLib::Result Close() override {
        Number();
        return m_file.Close();
    }
    QoUtilsLib::Result Read(std::string& name, std::string& value) override {
        // What was reported since the last read belongs to the record that read gave.
        Number();
        QoUtilsLib::Result result = m_file.Read(name, value);
        m_line = result.IsOK() ? m_file.GetLineNumber() : 0;
        return result;
    }

private:
    void Number() {
        auto problem = m_problems.begin();
        std::advance(problem, m_numbered);
        for (; problem != m_problems.end() && m_line != 0; ++problem)
            *problem = "line " + std::to_string(m_line) + ": " + *problem;
        m_numbered = m_problems.size();
    }

    LxGenICamLib::FileInputStream m_file;
    std::list<std::string>& m_problems;
    size_t m_numbered = 0;
    uint64_t m_line = 0;
};

}  // namespace LxTool
