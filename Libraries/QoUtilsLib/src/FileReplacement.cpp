#include "QoUtilsLib/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace QoUtilsLib {

namespace {

std::atomic<unsigned> temporaryCounter{0};

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target that no other writer uses.
std::string TemporaryName(const std::string& target) {
    return target + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(temporaryCounter.fetch_add(1));
}

// Makes the new name durable: the folder's entry is written too. Best effort.
void SyncFolderOf(const std::string& path) {
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

FileReplacement::FileReplacement(std::string path) : m_path(std::move(path)) {}

FileReplacement::~FileReplacement() {
    Discard();
}

bool FileReplacement::Fail(int error) {
    return Fail(std::string(std::strerror(error)));
}

bool FileReplacement::Fail(const std::string& reason) {
    if (m_error.empty())
        m_error = reason;
    return false;
}

bool FileReplacement::Open() {
    Discard();
    m_error.clear();
    m_temporary.clear();
    m_unnamed = m_special = false;
    if (m_path.empty())
        return Fail("no file name given");
    m_target = m_path;
    struct stat link {};
    if (::lstat(m_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(m_path.c_str(), nullptr)) {
            m_target = resolved;
            std::free(resolved);
        }
    }
    struct stat target {};
    const bool exists = ::stat(m_target.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        return Fail(EISDIR);
    int fd = -1;
    if (exists && !S_ISREG(target.st_mode)) {
        m_special = true;
        // Without blocking: a FIFO that no process reads would keep the open waiting.
        fd = ::open(m_target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return errno == ENXIO && S_ISFIFO(target.st_mode) ? Fail("no process reads the FIFO")
                                                              : Fail(errno);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    } else {
        // Beside the target, so that it takes the target's place within one file system.
        const std::string folder = FolderOf(m_target);
        // Linking a file without a name needs /proc/self/fd to name it.
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            m_unnamed = fd >= 0;
        }
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            m_temporary = TemporaryName(m_target);
            fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                break;
        }
        if (fd < 0) {
            m_temporary.clear();
            return Fail(errno);
        }
        // A file that is replaced keeps its permissions, unless others were asked for.
        if (m_permissions >= 0)
            (void)::fchmod(fd, static_cast<mode_t>(m_permissions));
        else if (exists)
            (void)::fchmod(fd, target.st_mode & 07777);
    }
    m_file = ::fdopen(fd, "w");
    if (!m_file) {
        const int error = errno;
        ::close(fd);
        Discard();
        return Fail(error);
    }
    return true;
}

bool FileReplacement::Write(const void* data, size_t size) {
    if (!m_file)
        return Fail("the file is not open");
    if (!m_error.empty())
        return false;
    if (size > 0 && std::fwrite(data, 1, size, m_file) != size)
        return Fail(errno);
    return true;
}

bool FileReplacement::LinkUnnamed() {
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(m_file));
    // Straight to the target when there is none yet: then no name but the target's ever shows.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != EEXIST)
        return Fail(errno);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryName(m_target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = name;
            return true;
        }
        if (errno != EEXIST)
            return Fail(errno);
    }
    return Fail(EEXIST);
}

bool FileReplacement::Commit() {
    if (!m_file)
        return Fail("the file is not open");
    // On disk before it takes the target's name, so that the target is never a cut-off file.
    // Pipes and devices have nothing to make durable.
    if (std::fflush(m_file) != 0 || (!m_special && m_durable && ::fsync(::fileno(m_file)) != 0))
        Fail(errno);
    bool placed = m_error.empty() && (!m_unnamed || LinkUnnamed());
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0)
        placed = Fail(errno);
    if (placed && !m_temporary.empty() && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        placed = Fail(errno);
    if (!placed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    if (!placed)
        return false;
    if (!m_special && m_durable)
        SyncFolderOf(m_target);
    return true;
}

void FileReplacement::Discard() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

}  // namespace QoUtilsLib
