#include "GenApi/NodeMapFactory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "ZipLibrary.h"
#include "engine/Errors.h"
#include "engine/load/LoadNodeMap.h"
#include "engine/NodeMap.h"

namespace GenApi {

using Impl::FormatText;
using Impl::Throw;

namespace {

bool EndsWithXml(const char* name) {
    size_t length = std::strlen(name);
    return length >= 4 &&
           (!std::strcmp(name + length - 4, ".xml") || !std::strcmp(name + length - 4, ".XML"));
}

// The description inside a zipped image: the first member whose name ends in ".xml", or the
// only member.
std::string Unzip(const void* data, size_t size) {
    const Impl::ZipFunctions& zip = Impl::Zip();
    zip_error_t error;
    zip.error_init(&error);
    zip_source_t* source = zip.source_buffer_create(data, size, 0, &error);
    if (!source) {
        std::string text = zip.error_strerror(&error);
        zip.error_fini(&error);
        Throw<GenICam::RuntimeException>("Cannot read the zipped description: " + text);
    }
    zip_t* archive = zip.open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        std::string text = zip.error_strerror(&error);
        zip.source_free(source);
        zip.error_fini(&error);
        Throw<GenICam::RuntimeException>("The zipped description is not a zip archive: " + text);
    }
    zip.error_fini(&error);
    struct Closer {
        const Impl::ZipFunctions& zip;
        zip_t* archive;
        ~Closer() { zip.discard(archive); }
    } closer{zip, archive};

    zip_int64_t count = zip.get_num_entries(archive, 0);
    zip_int64_t chosen = -1;
    for (zip_int64_t i = 0; i < count && chosen < 0; ++i) {
        const char* name = zip.get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name && EndsWithXml(name))
            chosen = i;
    }
    if (chosen < 0 && count == 1)
        chosen = 0;
    if (chosen < 0)
        Throw<GenICam::RuntimeException>("The zip archive holds no description (.xml) file");

    zip_stat_t stat;
    zip.stat_init(&stat);
    if (zip.stat_index(archive, static_cast<zip_uint64_t>(chosen), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        Throw<GenICam::RuntimeException>("Cannot read the size of the zipped description");
    if (stat.size > kMaxDescriptionSize)
        Throw<GenICam::RuntimeException>(FormatText("The zipped description is too large (%llu bytes)",
                                                    static_cast<unsigned long long>(stat.size)));
    zip_file_t* file = zip.fopen_index(archive, static_cast<zip_uint64_t>(chosen), 0);
    if (!file)
        Throw<GenICam::RuntimeException>(std::string("Cannot open the zipped description: ") +
                                         zip.strerror(archive));
    std::string text(static_cast<size_t>(stat.size), '\0');
    zip_int64_t read = text.empty() ? 0 : zip.fread(file, &text[0], stat.size);
    // The checksum is compared only once a read meets the member's end.
    char beyond = 0;
    const zip_int64_t rest = read < 0 ? -1 : zip.fread(file, &beyond, 1);
    zip.fclose(file);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size || rest != 0)
        Throw<GenICam::RuntimeException>("The zipped description is damaged");
    return text;
}

// The whole file; a FIFO or a device is refused without waiting for a writer.
std::string ReadFile(const gcstring& fileName) {
    const int descriptor = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        Throw<GenICam::RuntimeException>("Cannot open the description file '" + fileName + "'");
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    struct stat status;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        Throw<GenICam::RuntimeException>("The description file '" + fileName + "' is not a regular file");
    if (static_cast<uint64_t>(status.st_size) > kMaxDescriptionSize)
        Throw<GenICam::RuntimeException>(FormatText("The description file '%s' is too large (%llu bytes)",
                                                    fileName.c_str(),
                                                    static_cast<unsigned long long>(status.st_size)));
    std::string text(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::read(descriptor, &text[done], text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            Throw<GenICam::RuntimeException>("Cannot read the description file '" + fileName + "'");
        if (count == 0)
            break;  // the file shrank meanwhile: what is there is the description
        done += static_cast<size_t>(count);
    }
    text.resize(done);
    return text;
}

}  // namespace

std::string UnzipDescription(const void* data, size_t size) {
    return Unzip(data, size);
}

struct CNodeMapFactory::Impl {
    std::string description;
    bool suppressStrings = false;
    bool loaded = false;
};

CNodeMapFactory::CNodeMapFactory() : m_impl(std::make_unique<Impl>()) {}

CNodeMapFactory::CNodeMapFactory(ContentType_t contentType, const gcstring& fileName, CacheUsage_t,
                                 bool suppressStringsOnLoad)
    : m_impl(std::make_unique<Impl>()) {
    std::string bytes = ReadFile(fileName);
    m_impl->description =
        contentType == ContentType_ZippedXml ? Unzip(bytes.data(), bytes.size()) : std::move(bytes);
    m_impl->suppressStrings = suppressStringsOnLoad;
    m_impl->loaded = true;
}

CNodeMapFactory::CNodeMapFactory(ContentType_t contentType, const void* data, size_t size, CacheUsage_t,
                                 bool suppressStringsOnLoad)
    : m_impl(std::make_unique<Impl>()) {
    if (!data && size)
        Throw<GenICam::InvalidArgumentException>("The description pointer is NULL");
    if (contentType == ContentType_ZippedXml)
        m_impl->description = Unzip(data, size);
    else
        m_impl->description.assign(static_cast<const char*>(data), size);
    m_impl->suppressStrings = suppressStringsOnLoad;
    m_impl->loaded = true;
}

CNodeMapFactory::~CNodeMapFactory() = default;

bool CNodeMapFactory::IsEmpty() const {
    return !m_impl->loaded;
}

INodeMap* CNodeMapFactory::CreateNodeMap(const gcstring& deviceName, bool releaseDescription) {
    if (!m_impl->loaded)
        Throw<GenICam::RuntimeException>("The factory holds no description");
    std::unique_ptr<GenApi::Impl::NodeMap> map;
    if (releaseDescription) {
        std::string text;
        text.swap(m_impl->description);
        m_impl->loaded = false;
        map = GenApi::Impl::LoadNodeMap(std::move(text), deviceName, m_impl->suppressStrings);
    } else {
        map = GenApi::Impl::LoadNodeMap(m_impl->description, deviceName, m_impl->suppressStrings);
    }
    return map.release();
}

void CNodeMapFactory::ReleaseCameraDescriptionFile() {
    std::string().swap(m_impl->description);
    m_impl->loaded = false;
}

}  // namespace GenApi
