#pragma once

#include <cstddef>
#include <string>

#include "DescriptionCacheSettings.h"
#include "RawData.h"
#include "XMLLocationURL.h"

namespace QoUtilsLib {
class Logger;
}

namespace LxGenICamLib {

// The folder of DescriptionCacheSettings and its entries. An entry's name is its key, made of
// a fixed word and 40 hexadecimal digits only ("sha1-...", "url-..."), so that no location text,
// however it reads, names a file outside the folder. An entry holds a header (its length and the
// SHA1 of its bytes) and the description's bytes, which are given out only when they still have
// both. The folder is made when the first entry is written.
class DescriptionCache {
public:
    // The settings with the environment's part read; logs through the logger, which may be null.
    DescriptionCache(const DescriptionCacheSettings& settings, QoUtilsLib::Logger* logger);

    bool IsOn() const { return m_use != DescriptionCacheSettings::Use::Off; }
    const std::string& Folder() const { return m_folder; }

    // The key of the description at the location: by the hash given (40 hexadecimal digits) or
    // the location's, else by the location's text and length when descriptions without a hash
    // are kept; "" when it is not to be kept (and for files, which are at hand anyway).
    std::string Key(const XMLLocationURL& url, const std::string& sha1) const;
    // The entry's bytes into the buffer (with 4 zero bytes after them); false when there is no
    // whole entry of that key.
    bool Load(const std::string& key, RawData& buffer) const;
    // Keeps the bytes under the key, replacing an entry there; a key of a hash only takes bytes of
    // that hash. False (logged) when they are not kept.
    bool Store(const std::string& key, const unsigned char* data, size_t size) const;

    // The SHA1 of the bytes as 40 lower-case hexadecimal digits.
    static std::string Sha1(const void* data, size_t size);
    // The 40 hexadecimal digits of a "SHA1=" parameter after the location's "?", in lower case;
    // "" when there is none or it is not 40 such digits.
    static std::string LocationHash(const std::string& location);

private:
    // The folder, when it is a directory of this user's that no one else may write to; with make,
    // made (private) when missing.
    bool UsableFolder(bool make) const;
    void Log(int level, int line, const char* function, const std::string& message) const;

    DescriptionCacheSettings::Use m_use;
    std::string m_folder;
    QoUtilsLib::Logger* m_logger;
};

}  // namespace LxGenICamLib
