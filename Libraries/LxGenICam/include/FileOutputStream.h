#pragma once

#include <string>

#include "LxExport.h"
#include "IOutputStream.h"
#include "QoUtilsLib/FileReplacement.h"

namespace LxGenICamLib {

// Writes records to a UTF-8 text file, one record a line: the name, a tab, the value, a line
// feed. Backslash escapes keep every byte of a value: \\ \t \n \r, and \xHH for the other
// control bytes, for bytes that are not UTF-8 and for U+FEFF, so the file stays text
// (FileInputStream reads it back).
//
// The file replaces the target as a whole at Close (QoUtilsLib::FileReplacement): until then the
// records go to a file without a name beside the target, and a save that fails at any point (a
// record that cannot be written, a full disk, a Close that is never called) leaves the target as
// it was, and so does a save that Persistence abandons because it could not read the device. A
// symbolic link stays and the file it points to is replaced; a FIFO or a device given
// as the target is written through as it is.
class LX_EXPORT FileOutputStream : public IOutputStream {
public:
    explicit FileOutputStream(std::string path);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // CANNOT_OPEN_FILE when the new file cannot be made; STATE_ERROR when already open.
    QoUtilsLib::Result Open() override;
    // OK once the target holds every record; else the first failure (GENERIC_ERROR), and the
    // target is untouched. STATE_ERROR when not open.
    QoUtilsLib::Result Close() override;
    // GENERIC_ERROR when the record could not be written (the save then fails at Close);
    // STATE_ERROR when not open.
    QoUtilsLib::Result Write(const std::string& name, const std::string& value) override;
    // The records are dropped at Close, which fails with the reason; the target stays as it was.
    void Abandon(const std::string& reason) override;

    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
    QoUtilsLib::FileReplacement m_file;
    std::string m_line;
    QoUtilsLib::Result m_failure;
};

}  // namespace LxGenICamLib
