#include "FileOutputStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "LxResultCodes.h"
#include "RecordText.h"

namespace LxGenICamLib {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// Makes the rename durable: the directory entry is written too. Best effort.
void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

FileOutputStream::FileOutputStream(std::string path) : m_path(std::move(path)) {}

FileOutputStream::~FileOutputStream() {
    Discard();
}

void FileOutputStream::Discard() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
        ::unlink(m_temporaryPath.c_str());
    }
}

void FileOutputStream::Fail(const char* what, int error) {
    if (m_failure.IsOK())
        m_failure.Set(LxResultCode::GENERIC_ERROR, "Cannot %s settings file '%s': %s", what, m_path.c_str(),
                      std::strerror(error));
}

QoUtilsLib::Result FileOutputStream::Open() {
    if (m_file)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is already open",
                                  m_path.c_str());
    m_failure = QoUtilsLib::Result();
    if (m_path.empty())
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "No settings file name given");
    struct stat target;
    const bool exists = ::stat(m_path.c_str(), &target) == 0;
    if (exists && S_ISDIR(target.st_mode))
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot write settings file '%s': %s",
                                  m_path.c_str(), std::strerror(EISDIR));
    // A settings file reached through a symbolic link is replaced where the link points, so the
    // link stays.
    m_targetPath = m_path;
    struct stat link;
    if (::lstat(m_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        if (char* resolved = ::realpath(m_path.c_str(), nullptr)) {
            m_targetPath = resolved;
            std::free(resolved);
        }
    }
    // Beside the target, so that the final rename stays within one file system.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temporaryPath = m_targetPath + ".tmp-" + std::to_string(::getpid()) + "-" +
                          std::to_string(temporaryCounter.fetch_add(1));
        fd = ::open(m_temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot create settings file '%s': %s",
                                  m_path.c_str(), std::strerror(errno));
    // A settings file that is replaced keeps its permissions.
    if (exists && S_ISREG(target.st_mode))
        (void)::fchmod(fd, target.st_mode & 07777);
    m_file = ::fdopen(fd, "w");
    if (!m_file) {
        const int error = errno;
        ::close(fd);
        ::unlink(m_temporaryPath.c_str());
        return QoUtilsLib::Result(LxResultCode::CANNOT_OPEN_FILE, "Cannot create settings file '%s': %s",
                                  m_path.c_str(), std::strerror(error));
    }
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result FileOutputStream::Write(const std::string& name, const std::string& value) {
    if (!m_file)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    if (!m_failure.IsOK())
        return m_failure;
    m_line.clear();
    RecordText::AppendEscaped(name, m_line);
    m_line.push_back('\t');
    RecordText::AppendEscaped(value, m_line);
    m_line.push_back('\n');
    if (std::fwrite(m_line.data(), 1, m_line.size(), m_file) != m_line.size()) {
        Fail("write", errno);
        return m_failure;
    }
    return QoUtilsLib::Result(LxResultCode::OK);
}

QoUtilsLib::Result FileOutputStream::Close() {
    if (!m_file)
        return QoUtilsLib::Result(LxResultCode::STATE_ERROR, "Settings file '%s' is not open",
                                  m_path.c_str());
    // On disk before the rename, so that the target is never a cut-off file.
    if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
        Fail("write", errno);
    const int closed = std::fclose(m_file);
    m_file = nullptr;
    if (closed != 0)
        Fail("write", errno);
    if (m_failure.IsOK() && ::rename(m_temporaryPath.c_str(), m_targetPath.c_str()) != 0)
        Fail("replace", errno);
    if (!m_failure.IsOK()) {
        ::unlink(m_temporaryPath.c_str());
        return m_failure;
    }
    SyncDirectoryOf(m_targetPath);
    return QoUtilsLib::Result(LxResultCode::OK);
}

}  // namespace LxGenICamLib
