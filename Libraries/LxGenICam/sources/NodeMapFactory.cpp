#include "NodeMapFactory.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "DescriptionCache.h"
#include "GCBase/GCException.h"
#include "GenApi/NodeMapFactory.h"
#include "GenApi/NodeMapRef.h"
#include "GenApiAnchor.h"
#include "QoUtilsLib/Logger.h"
#include "SourcesNodeMapFactory.h"
#include "SourcesResources.h"

namespace LxGenICamLib {

static_assert(static_cast<size_t>(NodeMapFactory::kMaxDescriptionSize) == GenApi::kMaxDescriptionSize,
              "the factory and the engine refuse descriptions above one and the same size");

NodeMapFactory::NodeMapFactory() {
    GenApiAnchor::Init();
    savedDirectory = new std::string;
    savedDrive = -1;
    logger = QoUtilsLib::Logger::Create("LxGenICamLib", nullptr, 0);
    alignReads = true;
}

NodeMapFactory::~NodeMapFactory() {
    delete cache;
    delete savedDirectory;
    if (logger)
        QoUtilsLib::Logger::Free(logger);
}

void NodeMapFactory::SaveCurrentDirectory() {
    savedDrive = -1;
    savedDirectory->clear();
    if (char* directory = ::getcwd(nullptr, 0)) {
        *savedDirectory = directory;
        std::free(directory);
        // There is one root: a saved directory counts as drive 1.
        savedDrive = 1;
    }
}

void NodeMapFactory::RestoreCurrentDirectory() {
    if (savedDrive >= 1 && !savedDirectory->empty()) {
        if (::chdir(savedDirectory->c_str()) != 0) {
            // Nothing more can be done; the node map is built either way.
        }
    }
}

uint64_t NodeMapFactory::ZipEndPadding(const RawData& buffer) {
    static const int64_t kEndRecordSize = 22;
    const int64_t size = buffer.size;
    // Offset of the end-of-central-directory signature (50 4B 05 06), searched from the end down.
    int64_t position = size - 4;
    if (size >= 4) {
        position = -1;
        for (int64_t at = size - 4; at >= 0; --at) {
            const unsigned char* p = buffer.data + at;
            if (p[0] == 0x50 && p[1] == 0x4B && p[2] == 0x05 && p[3] == 0x06) {
                position = at;
                break;
            }
        }
    }
    const int64_t distance = size - position;
    if (distance == kEndRecordSize)
        return 0;
    uint64_t padding = static_cast<uint64_t>(kEndRecordSize) - static_cast<uint64_t>(distance);
    if (padding > 4) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_WARNING, "CreateBufferSynch",
                       "Negative or greater than 4 zip end directory padding: %i",
                       static_cast<int>(static_cast<int32_t>(padding)));
        padding = 0;
    }
    if (size + static_cast<int64_t>(padding) > buffer.capacity) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_WARNING, "CreateBufferSynch",
                       "Zip end directory padding %i (%i) too big for buffer %i",
                       static_cast<int>(size + static_cast<int64_t>(padding)), static_cast<int>(padding),
                       static_cast<int>(buffer.capacity));
        padding = 0;
    }
    LX_FACTORY_LOG(QoUtilsLib::LOG_WARNING, "CreateBufferSynch",
                   "Unexpected zip end directory size: %i padding with %i bytes", static_cast<int>(distance),
                   static_cast<int>(padding));
    return padding;
}

GenApi::CNodeMapRef* NodeMapFactory::Build(const char* function, const void* data, size_t size, bool zipped,
                                           GenApi::IPort* port) {
    std::unique_ptr<GenApi::CNodeMapRef> reference;
    try {
        SaveCurrentDirectory();  // first, so that a failure below never restores an older one
        reference.reset(new GenApi::CNodeMapRef("Device"));
        {
            GenApi::CNodeMapFactory factory(zipped ? GenApi::ContentType_ZippedXml : GenApi::ContentType_Xml,
                                            data, size, GenApi::CacheUsage_Automatic, false);
            std::unique_ptr<GenApi::INodeMap> nodeMap(factory.CreateNodeMap("Device", true));
            reference->_Attach(nodeMap.get());
            nodeMap.release();
        }
        reference->_Connect(port);
        reference->_ParseSwissKnifes(nullptr);
    } catch (...) {
        // Not only the engine's exceptions: running out of memory, or anything from below.
        if (logger && logger->IsPriorityEnabled(QoUtilsLib::LOG_ERROR))
            logger->Log(QoUtilsLib::LOG_ERROR, kFactorySource, __LINE__, function,
                        "Error building the node map: %s", CurrentExceptionText());
        reference.reset();
        RestoreCurrentDirectory();
        return nullptr;
    }
    RestoreCurrentDirectory();
    return reference.release();
}

GenApi::CNodeMapRef* NodeMapFactory::CreateBufferSynch(RawData* buffer, GenApi::IPort* port, bool zipped) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "CreateBufferSynch", "Creating node map");
    if (zipped) {
        const uint64_t padding = buffer ? ZipEndPadding(*buffer) : 0;
        const size_t size = buffer && buffer->size > 0 ? static_cast<size_t>(buffer->size) + padding : 0;
        return Build("LxGenICamLib::NodeMapFactory::CreateBufferSynch", buffer ? buffer->data : nullptr, size,
                     true, port);
    }
    const char* text = buffer && buffer->data ? reinterpret_cast<const char*>(buffer->data) : "";
    // The text ends at its zero byte, looked for no further than the largest description.
    const size_t length = ::strnlen(text, static_cast<size_t>(kMaxDescriptionSize) + 1);
    if (length > static_cast<size_t>(kMaxDescriptionSize)) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "CreateBufferSynch",
                       "Error building the node map: the GenICam XML is longer than the limit of %d bytes",
                       static_cast<int>(kMaxDescriptionSize));
        return nullptr;
    }
    return Build("LxGenICamLib::NodeMapFactory::CreateBufferSynch", text, length, false, port);
}

GenApi::CNodeMapRef* NodeMapFactory::CreateBuffer(RawData* buffer, GenApi::IPort* port, bool zipped) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "CreateBuffer",
                   "Creating node map from a buffer containing the GenICam XML file");
    return CreateBufferSynch(buffer, port, zipped);
}

GenApi::CNodeMapRef* NodeMapFactory::CreateResource(void* module, uint64_t identifier, GenApi::IPort* port) {
    LX_FACTORY_LOG(QoUtilsLib::LOG_INFORMATION, "CreateResource", "Creating node map from Windows resources");
    const unsigned char* bytes = nullptr;
    uint64_t size = 0;
    if (!SourcesFindResource(module, kResourceType, static_cast<uint32_t>(identifier & 0xFFFF), bytes,
                             size)) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "CreateResource", "Could not find resource");
        return nullptr;
    }
    if (size > static_cast<uint64_t>(kMaxDescriptionSize)) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "CreateResource",
                       "GenICam XML length %llu (0x%llX) is above the limit of %d bytes",
                       static_cast<unsigned long long>(size), static_cast<unsigned long long>(size),
                       static_cast<int>(kMaxDescriptionSize));
        return nullptr;
    }
    RawData copy;
    if (!copy.Allocate(static_cast<int32_t>(size + 1))) {
        LX_FACTORY_LOG(QoUtilsLib::LOG_ERROR, "CreateResource", "Could not find resource");
        return nullptr;
    }
    std::memcpy(copy.data, bytes, static_cast<size_t>(size));
    const char* text = reinterpret_cast<const char*>(copy.data);
    return Build("LxGenICamLib::NodeMapFactory::CreateResource", text, std::strlen(text), false, port);
}

}  // namespace LxGenICamLib
