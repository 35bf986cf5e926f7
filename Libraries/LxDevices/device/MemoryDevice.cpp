#include "MemoryDevice.h"

#include <cerrno>
#include <cstring>

#include "DescriptionRetrieval.h"
#include "GenParameterArrayManager.h"
#include "NodeMapFactory.h"

namespace LxDevicesLib {

MemoryDevice::~MemoryDevice() {
    // The node map goes first; the array then touches nothing of it.
    m_nodeMap.reset();
    LxGenICamLib::GenParameterArrayManager::Clear(&m_parameters);
}

LxResult MemoryDevice::Open(const LxDeviceSource& source) {
    const std::string description = source.description.str();
    if (description.empty())
        return LxResult(LxResultCode::INVALID_PARAMETER, "no description given");
    if (!source.memoryImageFile.IsEmpty()) {
        if (!source.memoryImage.empty())
            return LxResult(LxResultCode::INVALID_PARAMETER,
                            "give the memory image either as a file or as bytes, not both");
        std::vector<uint8_t> image;
        if (!ReadWholeFile(source.memoryImageFile.str(), image))
            return LxResult(
                LxResultCode::CANNOT_OPEN_FILE,
                "cannot read the memory image " + source.memoryImageFile.str() + ": " + std::strerror(errno));
        m_port.SetImage(std::move(image));
    } else {
        m_port.SetImage(source.memoryImage);
    }
    m_location = IsLocationURL(description) ? description : "file:" + description;
    LxGenICamLib::NodeMapFactory factory;
    m_nodeMap.reset(factory.CreateURL(m_location, &m_port, true));
    if (!m_nodeMap)
        return LxResult(LxResultCode::GENICAM_XML_ERROR, "cannot load the description " + description +
                                                             " (set LXGENICAM_LOG_LEVEL=info for details)");
    LxGenICamLib::GenParameterArrayManager::Build(&m_parameters, m_nodeMap->_Ptr, &m_port);
    return LxResult();
}

LxResult MemoryDevice::Description(std::vector<uint8_t>& bytes) {
    return RetrieveDescription(m_location, &m_port, bytes);
}

}  // namespace LxDevicesLib
