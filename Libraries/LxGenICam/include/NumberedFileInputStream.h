#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "FileInputStream.h"
#include "LxExport.h"

namespace LxGenICamLib {

// A settings file read for a load, which puts the number of its line before each problem the
// load reports with a record ("line 3: ..."), so that a refused line can be found in the file.
// Give the load the same list (Persistence::SetErrorList).
class LX_EXPORT NumberedFileInputStream : public IInputStream {
public:
    NumberedFileInputStream(const std::string& path, std::list<std::string>& problems);
    ~NumberedFileInputStream() override;
    NumberedFileInputStream(const NumberedFileInputStream&) = delete;
    NumberedFileInputStream& operator=(const NumberedFileInputStream&) = delete;

    // As FileInputStream's.
    QoUtilsLib::Result Open() override;
    QoUtilsLib::Result Close() override;
    QoUtilsLib::Result Read(std::string& name, std::string& value) override;

private:
    void Number();

    FileInputStream m_file;
    std::list<std::string>& m_problems;
    size_t m_numbered = 0;
    uint64_t m_line = 0;
};

}  // namespace LxGenICamLib
