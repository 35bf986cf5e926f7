#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "LxExport.h"
#include "DescriptionCacheSettings.h"
#include "QoUtilsLib/Result.h"
#include "RawData.h"
#include "XMLLocationURL.h"

namespace GenApi {
struct IPort;
class CNodeMapRef;
}  // namespace GenApi

namespace QoUtilsLib {
class Logger;
}

namespace LxGenICamLib {

class DescriptionCache;

// Builds node maps of the engine from GenICam XML (plain or zipped) held in a buffer, in a
// module resource, or wherever a device's location URL points (device memory, a file, an HTTP
// server). Every node map is handed out as a new CNodeMapRef ("Device") connected to the caller's
// port; the caller owns and deletes it. Creation operations return null on failure, and no
// operation lets an exception through: whatever the engine or the caller's port throws becomes
// that operation's error (or null), logged.
//
// A description from any source (device memory, a file, an HTTP server, a module resource, a
// buffer, a zip member) may be at most kMaxDescriptionSize bytes; a larger one is refused before
// its bytes are allocated.
class LX_EXPORT NodeMapFactory {
public:
    NodeMapFactory();
    virtual ~NodeMapFactory();
    NodeMapFactory(const NodeMapFactory&) = delete;
    NodeMapFactory& operator=(const NodeMapFactory&) = delete;

    GenApi::CNodeMapRef* CreateBufferSynch(RawData* buffer, GenApi::IPort* port, bool zipped);
    GenApi::CNodeMapRef* CreateBuffer(RawData* buffer, GenApi::IPort* port, bool zipped);
    // The resource of type 23 whose identifier is the low 16 bits of identifier, in the module
    // (a dlopen handle; null for the main program), as plain XML. See lx_add_resource in CMake.
    GenApi::CNodeMapRef* CreateResource(void* module, uint64_t identifier, GenApi::IPort* port);

    // The XML where the location text points, as a node map connected to the port.
    GenApi::CNodeMapRef* CreateURL(const std::string& location, GenApi::IPort* port, bool alignReads);
    // The same, with the SHA1 the device's manifest gives for the description (40 hexadecimal
    // digits; "" for none, then the location's "SHA1=" counts), for the description cache.
    GenApi::CNodeMapRef* CreateURL(const std::string& location, GenApi::IPort* port, bool alignReads,
                                   const std::string& sha1);
    // Descriptions that CreateURL fetches from device memory or an HTTP server are kept in the
    // cache the settings name, and read from there the next time they are asked for (see
    // DescriptionCacheSettings). Without a call there is no cache.
    void SetDescriptionCache(const DescriptionCacheSettings& settings);
    // CreateURL copies the description it retrieved there, as retrieved (a zipped one zipped),
    // so that whoever shows it need not fetch it again; null (the default) keeps nothing.
    void KeepDescription(std::vector<uint8_t>* bytes);
    // Writes the XML where a local or HTTP location points to the destination file.
    QoUtilsLib::Result SaveToFile(const std::string& location, const std::string& destination,
                                  GenApi::IPort* port, bool alignReads);
    // The location's file name, or "Default.xml" when the text cannot be parsed.
    QoUtilsLib::Result GetDefaultFilename(const std::string& location, std::string& name);

    // Time-outs of HTTP retrievals, for every factory of the process: connecting, a server that
    // stops sending (checked about once a second), and the whole retrieval. Values of 0 or less
    // restore the defaults (10 s, 30 s and 30 s, or LXGENICAM_HTTP_CONNECT_TIMEOUT_MS,
    // LXGENICAM_HTTP_STALL_TIMEOUT_MS and LXGENICAM_HTTP_TIMEOUT_MS).
    static void SetHTTPTimeouts(int32_t connectMilliseconds, int32_t stallMilliseconds,
                                int32_t totalMilliseconds = 0);

    // The module resource type that holds GenICam XML.
    static const uint32_t kResourceType = 23;
    // Largest description in bytes (256 MiB), the same for every source.
    static const int32_t kMaxDescriptionSize = 256 * 1024 * 1024;

protected:
    void SaveCurrentDirectory();
    void RestoreCurrentDirectory();
    // Zero bytes (0 to 4) to add to a zipped image whose end-of-central-directory record is cut
    // short; logs the repair.
    uint64_t ZipEndPadding(const RawData& buffer);

    QoUtilsLib::Result Retrieve(RawData* buffer, XMLLocationURL* location, GenApi::IPort* port);
    QoUtilsLib::Result RetrieveDevice(uint64_t address, uint64_t length, GenApi::IPort* port,
                                      RawData& buffer);
    QoUtilsLib::Result RetrieveFile(const std::string& name, RawData& buffer);
    QoUtilsLib::Result RetrieveHTTP(const std::string& url, RawData& buffer);

    std::string* savedDirectory = nullptr;
    int32_t savedDrive = -1;
    QoUtilsLib::Logger* logger = nullptr;
    bool alignReads = true;

private:
    // Retrieve, or the cache's entry of the description when it has a whole one; a retrieved
    // description is kept there.
    QoUtilsLib::Result RetrieveThroughCache(RawData* buffer, XMLLocationURL* location, GenApi::IPort* port,
                                            const std::string& sha1);
    GenApi::CNodeMapRef* Build(const char* function, const void* data, size_t size, bool zipped,
                               GenApi::IPort* port);

    DescriptionCache* cache = nullptr;
    std::vector<uint8_t>* kept = nullptr;
};

}  // namespace LxGenICamLib
