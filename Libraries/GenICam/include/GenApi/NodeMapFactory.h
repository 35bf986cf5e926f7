#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "LxExport.h"
#include "GenApi/INodeMap.h"

namespace GenApi {

enum ContentType_t { ContentType_Xml = 0, ContentType_ZippedXml = 1 };

// Largest description, in bytes, taken from any source (a file, a zip member, a device, a
// server); larger ones are refused before their bytes are allocated.
constexpr size_t kMaxDescriptionSize = 256u * 1024u * 1024u;

enum CacheUsage_t {
    CacheUsage_Automatic = 0,
    CacheUsage_Ignore = 1,
    CacheUsage_ForceWrite = 2,
    CacheUsage_ForceRead = 3
};

// The description inside a zipped image: the first member named *.xml, or the only member.
// Raises RuntimeException when the image is no zip archive or holds no description.
LX_EXPORT std::string UnzipDescription(const void* data, size_t size);

// Builds node maps from a description held in memory or in a file, plain or zipped.
class LX_EXPORT CNodeMapFactory {
public:
    CNodeMapFactory();
    // suppressStringsOnLoad drops tool tips and descriptions to save memory.
    CNodeMapFactory(ContentType_t contentType, const gcstring& fileName,
                    CacheUsage_t cacheUsage = CacheUsage_Automatic, bool suppressStringsOnLoad = false);
    CNodeMapFactory(ContentType_t contentType, const void* data, size_t size,
                    CacheUsage_t cacheUsage = CacheUsage_Automatic, bool suppressStringsOnLoad = false);
    CNodeMapFactory(const CNodeMapFactory&) = delete;
    CNodeMapFactory& operator=(const CNodeMapFactory&) = delete;
    virtual ~CNodeMapFactory();

    bool IsEmpty() const;
    // A new node map owned by the caller (hand it to CNodeMapRef::_Attach or delete it).
    // The description is parsed and linked here; errors are GenericExceptions.
    INodeMap* CreateNodeMap(const gcstring& deviceName = "Device", bool releaseDescription = true);
    // Drops the description text kept for further node maps.
    void ReleaseCameraDescriptionFile();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace GenApi
