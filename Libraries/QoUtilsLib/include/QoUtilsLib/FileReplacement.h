#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "LxExport.h"

namespace QoUtilsLib {

// Writes a file that takes the place of another as a whole, so that the target is always either
// the earlier file or the complete new one, never a part of it.
//
// The new content goes to a file without a name in the target's folder (O_TMPFILE), which takes
// the target's name at Commit once it is complete on disk: a writer killed before leaves nothing
// behind, and one killed during Commit at most a temporary name beside the target. Where the file
// system refuses files without a name, a named temporary file beside the target takes their
// place from Open on.
//
// A replaced file keeps its permissions. A target reached through a symbolic link is replaced
// where the link points, so the link stays. A target that exists and is not a regular file (a
// FIFO, a device such as /dev/null) is written through as it is: renaming over it would put a
// regular file in its place. A FIFO that no process reads is refused rather than waited for.
class LX_EXPORT FileReplacement {
public:
    explicit FileReplacement(std::string path);
    // Discards what was not committed.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The permissions the new file gets (before Open), instead of those of the file it replaces or
    // of a new file.
    void SetPermissions(unsigned permissions) { m_permissions = static_cast<int>(permissions & 07777); }
    // Whether Commit waits until the bytes and the name are on the disk (the default), so that
    // even a power cut leaves the old file or the new one whole. Without, a program that stops
    // still leaves one of them whole, and Commit costs no wait for the disk.
    void SetDurable(bool durable) { m_durable = durable; }
    // False with the reason in Error() when the new file cannot be made.
    bool Open();
    // False with the reason in Error() when the bytes cannot be written; the writer then stays
    // failed, and Commit fails too.
    bool Write(const void* data, size_t size);
    // Puts the new file in the target's place; false with the reason in Error(), the target then
    // left as it was.
    bool Commit();
    // Drops what was written; the target stays as it was.
    void Discard();

    bool IsOpen() const { return m_file != nullptr; }
    // Whether the new content has no name in the folder until Commit.
    bool IsUnnamed() const { return m_unnamed; }
    const std::string& Error() const { return m_error; }

private:
    bool Fail(int error);
    bool Fail(const std::string& reason);
    bool OpenTemporary(const std::string& folder);
    bool LinkUnnamed();

    std::string m_path;
    std::string m_target;     // m_path, or where it links to
    std::string m_temporary;  // the named temporary file, when there is one
    std::FILE* m_file = nullptr;
    bool m_unnamed = false;
    bool m_special = false;
    bool m_durable = true;
    int m_permissions = -1;  // -1: those of the file replaced, or of a new file
    std::string m_error;
};

}  // namespace QoUtilsLib
