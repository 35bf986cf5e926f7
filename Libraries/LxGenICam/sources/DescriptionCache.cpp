#include "DescriptionCache.h"

#include <fcntl.h>
#include <nettle/sha1.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "NodeMapFactory.h"
#include "QoUtilsLib/FileReplacement.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/String.h"

namespace LxGenICamLib {

namespace {

const char* const kSource = "Libraries/LxGenICam/DescriptionCache";
// The first line of every entry; another version of the format is not read.
const char* const kMagic = "LxGenICam description 1";
const char* const kHashKey = "sha1-";
const char* const kLocationKey = "url-";
constexpr size_t kHashDigits = 40;
// The header: the magic line, the length and the hash, each on a line of its own.
constexpr size_t kLongestHeader = 64 + 24 + kHashDigits;

bool IsHash(const std::string& text) {
    return text.size() == kHashDigits && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string Absolute(const char* path) {
    return path && path[0] == '/' ? std::string(path) : std::string();
}

std::string DefaultFolder() {
    const char* moved = std::getenv("LXGENICAM_XML_CACHE_DIR");
    if (moved && *moved)
        return moved;
    // Relative values of these are to be ignored, as the XDG base directories say.
    const std::string cache = Absolute(std::getenv("XDG_CACHE_HOME"));
    if (!cache.empty())
        return cache + "/lxgenicam";
    const std::string home = Absolute(std::getenv("HOME"));
    return home.empty() ? std::string() : home + "/.cache/lxgenicam";
}

DescriptionCacheSettings::Use UseFromEnvironment() {
    const char* text = std::getenv("LXGENICAM_XML_CACHE");
    const std::string use = QoUtilsLib::String::ToLower(text ? text : "");
    if (use == "off" || use == "0" || use == "no" || use == "false" || use == "none")
        return DescriptionCacheSettings::Use::Off;
    if (use == "all")
        return DescriptionCacheSettings::Use::All;
    return DescriptionCacheSettings::Use::Hashed;
}

// Makes the missing folders of the path, private to the user.
void MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (!folder.empty())
            ::mkdir(folder.c_str(), 0700);
        if (slash == std::string::npos)
            return;
    }
}

// The whole of a regular file of at most limit bytes, not followed through a symbolic link.
bool ReadWhole(const std::string& path, size_t limit, std::vector<unsigned char>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool read =
        ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) <= limit;
    if (read)
        bytes.resize(static_cast<size_t>(status.st_size));
    for (size_t done = 0; read && done < bytes.size();) {
        const ssize_t count = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        read = count > 0;
        done += read ? static_cast<size_t>(count) : 0;
    }
    ::close(fd);
    return read;
}

// The next line of the bytes from at, without its end; false when no line end follows.
bool Line(const std::vector<unsigned char>& bytes, size_t& at, std::string& line) {
    const size_t limit = std::min(bytes.size(), at + kLongestHeader);
    for (size_t end = at; end < limit; ++end)
        if (bytes[end] == '\n') {
            line.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(end));
            at = end + 1;
            return true;
        }
    return false;
}

}  // namespace

DescriptionCache::DescriptionCache(const DescriptionCacheSettings& settings, QoUtilsLib::Logger* logger)
    : m_use(settings.use == DescriptionCacheSettings::Use::Environment ? UseFromEnvironment() : settings.use),
      m_folder(settings.folder.empty() ? DefaultFolder() : settings.folder),
      m_logger(logger) {
    while (m_folder.size() > 1 && m_folder.back() == '/')
        m_folder.pop_back();
    if (m_folder.empty())
        m_use = DescriptionCacheSettings::Use::Off;
}

void DescriptionCache::Log(int level, int line, const char* function, const std::string& message) const {
    if (m_logger && m_logger->IsPriorityEnabled(level))
        m_logger->Log(level, kSource, line, function, "%s", message.c_str());
}

std::string DescriptionCache::Sha1(const void* data, size_t size) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, size, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string DescriptionCache::LocationHash(const std::string& location) {
    const size_t query = location.find('?');
    if (query == std::string::npos)
        return std::string();
    for (const std::string& parameter : QoUtilsLib::String::Split(location.substr(query + 1), '&')) {
        const size_t equals = parameter.find('=');
        if (equals == std::string::npos ||
            QoUtilsLib::String::ToLower(QoUtilsLib::String::Trim(parameter.substr(0, equals))) != "sha1")
            continue;
        const std::string hash =
            QoUtilsLib::String::ToLower(QoUtilsLib::String::Trim(parameter.substr(equals + 1)));
        return IsHash(hash) ? hash : std::string();
    }
    return std::string();
}

std::string DescriptionCache::Key(const XMLLocationURL& url, const std::string& sha1) const {
    if (!IsOn() || (url.type != XMLLocationURL::LOCAL && url.type != XMLLocationURL::HTTP))
        return std::string();
    const std::string given = QoUtilsLib::String::ToLower(sha1);
    if (!sha1.empty() && !IsHash(given))
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::DescriptionCache::Key",
            "'" + sha1 + "' is no SHA1 of 40 hexadecimal digits; the description of " + url.url +
                " is taken as one without a hash");
    const std::string hash = IsHash(given) ? given : LocationHash(url.url);
    if (!hash.empty())
        return kHashKey + hash;
    // A device's memory holds what its location says; a server may change what it serves.
    if (m_use == DescriptionCacheSettings::Use::All && url.type == XMLLocationURL::LOCAL) {
        const std::string location = url.url + '\n' + std::to_string(url.length);
        return kLocationKey + Sha1(location.data(), location.size());
    }
    return std::string();
}

bool DescriptionCache::UsableFolder(bool make) const {
    if (make)
        MakeFolders(m_folder);
    struct stat status {};
    if (::stat(m_folder.c_str(), &status) != 0)
        return false;
    if (S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && !(status.st_mode & (S_IWGRP | S_IWOTH)))
        return true;
    Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::DescriptionCache::UsableFolder",
        "The description cache " + m_folder +
            " is not used: it is no folder of this user's that only this user may write to");
    return false;
}

bool DescriptionCache::Load(const std::string& key, RawData& buffer) const {
    if (key.empty() || !UsableFolder(false))
        return false;
    const std::string path = m_folder + "/" + key;
    std::vector<unsigned char> bytes;
    if (!ReadWhole(path, kLongestHeader + static_cast<size_t>(NodeMapFactory::kMaxDescriptionSize), bytes))
        return false;
    size_t at = 0;
    std::string magic, length, hash;
    const bool framed = Line(bytes, at, magic) && Line(bytes, at, length) && Line(bytes, at, hash) &&
                        magic == kMagic && !length.empty() && length.size() <= 10 &&
                        length.find_first_not_of("0123456789") == std::string::npos && IsHash(hash);
    const size_t size = framed ? std::strtoull(length.c_str(), nullptr, 10) : 0;
    const bool whole = framed && bytes.size() - at == size && Sha1(bytes.data() + at, size) == hash &&
                       (key.compare(0, std::strlen(kHashKey), kHashKey) != 0 ||
                        key.compare(std::strlen(kHashKey), std::string::npos, hash) == 0);
    if (!whole) {
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::DescriptionCache::Load",
            "The cached description " + path + " is damaged or cut short; it is fetched again");
        return false;
    }
    if (!buffer.Allocate(static_cast<int32_t>(size + 4)))
        return false;
    std::memcpy(buffer.data, bytes.data() + at, size);
    buffer.size = static_cast<int32_t>(size);
    Log(QoUtilsLib::LOG_INFORMATION, __LINE__, "LxGenICamLib::DescriptionCache::Load",
        "The description comes from the cache, " + path);
    return true;
}

bool DescriptionCache::Store(const std::string& key, const unsigned char* data, size_t size) const {
    if (key.empty())
        return false;
    const std::string hash = Sha1(data, size);
    if (key.compare(0, std::strlen(kHashKey), kHashKey) == 0 &&
        key.compare(std::strlen(kHashKey), std::string::npos, hash) != 0) {
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::DescriptionCache::Store",
            "The description does not have the SHA1 " + key.substr(std::strlen(kHashKey)) +
                " it was fetched for (its own is " + hash + "); it is not kept");
        return false;
    }
    if (!UsableFolder(true))
        return false;
    const std::string path = m_folder + "/" + key;
    // What is there in the entry's place and is no file goes: it is not written through.
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
        ::unlink(path.c_str());
    const std::string header = std::string(kMagic) + "\n" + std::to_string(size) + "\n" + hash + "\n";
    QoUtilsLib::FileReplacement entry(path);
    entry.SetPermissions(0600);
    const bool kept = entry.Open() && entry.Write(header.data(), header.size()) && entry.Write(data, size) &&
                      entry.Commit();
    if (!kept)
        Log(QoUtilsLib::LOG_WARNING, __LINE__, "LxGenICamLib::DescriptionCache::Store",
            "Cannot keep the description in " + path + ": " + entry.Error());
    return kept;
}

}  // namespace LxGenICamLib
