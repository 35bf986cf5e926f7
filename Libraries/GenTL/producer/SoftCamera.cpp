#include "SoftCamera.h"

#include "GenApi/GenApi.h"
#include "InfoAnswer.h"
#include "LastError.h"
#include "LxGenICam.h"
#include "SoftDevice.h"
#include "SoftProducer.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

SoftCamera::SoftCamera(std::string id) : m_id(std::move(id)) {}

SoftCamera::~SoftCamera() {
    CloseDevice();
}

bool SoftCamera::Create(std::string& error) {
    const LxResult opened = m_camera.Open(LxDeviceSource::SoftwareCamera());
    if (!opened.IsOK()) {
        error = opened.GetDescription().str();
        return false;
    }
    std::vector<uint8_t> description;
    const LxResult described = m_camera.GetDescription(description);
    if (!described.IsOK()) {
        error = described.GetDescription().str();
        return false;
    }
    m_remote = std::make_unique<SoftPort>(
        m_camera.GetPort(), std::string(description.begin(), description.end()), "SoftwareCamera.xml",
        PortIdentity{m_id, Text("DeviceVendorName"), Text("DeviceModelName"), SoftProducer::kTLType, "Device",
                     Text("DeviceVersion"), "Device"});
    return true;
}

std::string SoftCamera::Text(const char* feature) {
    m_camera.GetNodeMap()->InvalidateNodes();
    LxString value;
    return m_camera.GetParameters()->GetStringValue(feature, value).IsOK() ? value.str() : std::string();
}

GC_ERROR SoftCamera::GetInfo(DEVICE_INFO_CMD command, INFO_DATATYPE* type, void* buffer, size_t* size) {
    switch (command) {
        case DEVICE_INFO_ID:
            return AnswerText(m_id, type, buffer, size);
        case DEVICE_INFO_VENDOR:
            return AnswerText(Text("DeviceVendorName"), type, buffer, size);
        case DEVICE_INFO_MODEL:
            return AnswerText(Text("DeviceModelName"), type, buffer, size);
        case DEVICE_INFO_TLTYPE:
            return AnswerText(SoftProducer::kTLType, type, buffer, size);
        case DEVICE_INFO_DISPLAYNAME:
            return AnswerText(Text("DeviceModelName") + " (" + m_id + ")", type, buffer, size);
        case DEVICE_INFO_ACCESS_STATUS: {
            const DEVICE_ACCESS_STATUS status = !m_device ? DEVICE_ACCESS_STATUS_READWRITE
                                                : m_device->IsReadOnly()
                                                    ? DEVICE_ACCESS_STATUS_OPEN_READONLY
                                                    : DEVICE_ACCESS_STATUS_OPEN_READWRITE;
            return AnswerValue<int32_t>(status, INFO_DATATYPE_INT32, type, buffer, size);
        }
        case DEVICE_INFO_USER_DEFINED_NAME:
            return AnswerText(Text("DeviceUserID"), type, buffer, size);
        case DEVICE_INFO_SERIAL_NUMBER:
            return AnswerText(Text("DeviceSerialNumber"), type, buffer, size);
        case DEVICE_INFO_VERSION:
            return AnswerText(Text("DeviceVersion"), type, buffer, size);
        case DEVICE_INFO_TIMESTAMP_FREQUENCY:
            return AnswerValue<uint64_t>(kTimestampFrequency, INFO_DATATYPE_UINT64, type, buffer, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED, "device info " + std::to_string(command) + " is not known");
    }
}

GC_ERROR SoftCamera::OpenDevice(SoftInterface& interface, DEVICE_ACCESS_FLAGS access, DEV_HANDLE* handle) {
    if (m_device)
        return Fail(GC_ERR_RESOURCE_IN_USE, m_id + " is open already");
    if (access != DEVICE_ACCESS_READONLY && access != DEVICE_ACCESS_CONTROL &&
        access != DEVICE_ACCESS_EXCLUSIVE)
        return Fail(GC_ERR_INVALID_PARAMETER, "access " + std::to_string(access) + " is not offered");
    auto device = std::make_unique<SoftDevice>(interface, *this, access == DEVICE_ACCESS_READONLY);
    std::string error;
    if (!device->Create(error))
        return Fail(GC_ERR_ERROR, error);
    m_remote->SetWritable(access != DEVICE_ACCESS_READONLY);
    m_device = std::move(device);
    *handle = m_device->Handle();
    return GC_ERR_SUCCESS;
}

void SoftCamera::CloseDevice() {
    m_device.reset();
}

}  // namespace LxSoftProducer
