#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace LxTest {

// The kind of file at the path (S_IFREG, S_IFIFO, S_IFCHR, ...); 0 when there is none.
inline mode_t FileType(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

// The names in a folder, sorted; none when it cannot be read.
inline std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of a test's own in /tmp, removed with the files in it.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/lx-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            throw std::runtime_error("no temporary folder");
        m_path = made;
    }
    ~TempFolder() {
        for (const std::string& name : Entries())
            ::unlink(Path(name).c_str());
        ::rmdir(m_path.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Folder() const { return m_path; }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> Entries() const { return FolderEntries(m_path); }
    // A device like /dev/null in the folder, so that a fault of the code under test replaces that
    // one rather than the system's; empty where device nodes cannot be made.
    std::string NullDevice(const std::string& name = "null") const {
        const std::string path = Path(name);
        return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0 ? path : std::string();
    }

private:
    std::string m_path;
};

}  // namespace LxTest
