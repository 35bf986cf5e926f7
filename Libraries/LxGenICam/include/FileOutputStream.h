#pragma once

#include <cstdio>
#include <string>

#include "IOutputStream.h"

namespace LxGenICamLib {

// Writes records to a UTF-8 text file, one record a line: the name, a tab, the value, a line
// feed. Backslash escapes keep every byte of a value: \\ \t \n \r, and \xHH for the other
// control bytes, for bytes that are not UTF-8 and for U+FEFF, so the file stays text
// (FileInputStream reads it back).
//
// Open creates a temporary file beside the target; Close makes it complete on disk and renames it
// over the target, or over the file a symbolic link points to, so the link stays. A save that
// fails at any point (a record that cannot be written, a full disk, a Close that is never called)
// removes the temporary file and leaves the target as it was.
class FileOutputStream : public IOutputStream {
public:
    explicit FileOutputStream(std::string path);
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // CANNOT_OPEN_FILE when the temporary file cannot be made; STATE_ERROR when already open.
    QoUtilsLib::Result Open() override;
    // OK once the target holds every record; else the first failure (GENERIC_ERROR), and the
    // target is untouched. STATE_ERROR when not open.
    QoUtilsLib::Result Close() override;
    // GENERIC_ERROR when the record could not be written (the save then fails at Close);
    // STATE_ERROR when not open.
    QoUtilsLib::Result Write(const std::string& name, const std::string& value) override;

    const std::string& GetPath() const { return m_path; }

private:
    void Discard();
    void Fail(const char* what, int error);

    std::string m_path;
    std::string m_targetPath;  // m_path, or where it links to
    std::string m_temporaryPath;
    std::FILE* m_file = nullptr;
    std::string m_line;
    QoUtilsLib::Result m_failure;
};

}  // namespace LxGenICamLib
