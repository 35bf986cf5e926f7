#pragma once

#include <string>

namespace LxTool {

// A folder of the process's own under the temporary folder ($TMPDIR, else /tmp), removed with
// what it holds when the object goes.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // False with the reason when the folder cannot be made.
    bool Create(std::string& error);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// A new empty file of its own in a folder, removed when the object goes; Path() is "" when it
// could not be made.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& folder);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// The whole file into text; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace LxTool
