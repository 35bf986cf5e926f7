#include "LxDeviceSource.h"

#include <string>

const char* LxDeviceKindName(LxDeviceKind kind) {
    switch (kind) {
        case LxDeviceKind::SoftwareCamera:
            return "software";
        case LxDeviceKind::Description:
            return "description";
        case LxDeviceKind::GigEVision:
            return "gigevision";
        case LxDeviceKind::CameraLink:
            return "cameralink";
        case LxDeviceKind::GenTL:
            return "gentl";
        default:
            return "none";
    }
}

namespace {

LxDeviceSource OfKind(LxDeviceKind kind) {
    LxDeviceSource source;
    source.kind = kind;
    return source;
}

}  // namespace

LxDeviceSource LxDeviceSource::SoftwareCamera() {
    return LxDeviceSource();
}

LxDeviceSource LxDeviceSource::Description(const LxString& fileOrUrl, const LxString& memoryImageFile) {
    LxDeviceSource source = OfKind(LxDeviceKind::Description);
    source.description = fileOrUrl;
    source.memoryImageFile = memoryImageFile;
    return source;
}

LxDeviceSource LxDeviceSource::Description(const LxString& fileOrUrl, std::vector<uint8_t> memoryImage) {
    LxDeviceSource source = Description(fileOrUrl);
    source.memoryImage = std::move(memoryImage);
    return source;
}

LxDeviceSource LxDeviceSource::GigEVision(const LxString& address, LxGevAccess access,
                                          const LxGevPortOptions& options) {
    LxDeviceSource source = OfKind(LxDeviceKind::GigEVision);
    source.address = address;
    source.access = access;
    source.portOptions = options;
    return source;
}

LxDeviceSource LxDeviceSource::CameraLink(const LxString& serialLine) {
    LxDeviceSource source = OfKind(LxDeviceKind::CameraLink);
    source.serialLine = serialLine;
    return source;
}

LxDeviceSource LxDeviceSource::CameraLink(const LxString& path, uint32_t baud) {
    return CameraLink(baud ? path + ":" + std::to_string(baud) : path);
}

LxDeviceSource LxDeviceSource::GenTL(const LxString& producer, const LxString& deviceId) {
    LxDeviceSource source = OfKind(LxDeviceKind::GenTL);
    source.producer = producer;
    source.deviceId = deviceId;
    return source;
}
