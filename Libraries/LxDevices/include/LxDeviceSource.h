#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxGevPort.h"
#include "LxString.h"

// The kinds of device LxDevice opens.
enum class LxDeviceKind {
    None,            // nothing open
    SoftwareCamera,  // the built-in software camera
    Description,     // a description over a memory device
    GigEVision,      // a GigE Vision camera by its address
    CameraLink,      // a Camera Link camera on a serial port
    GenTL,           // a device of a GenTL producer
};

// "none", "software", "description", "gigevision", "cameralink" or "gentl".
LX_EXPORT const char* LxDeviceKindName(LxDeviceKind kind);

// Where a device comes from: its kind and what that kind needs. The makers below fill in one
// kind each; only the fields of the source's kind are used.
struct LX_EXPORT LxDeviceSource {
    LxDeviceKind kind = LxDeviceKind::SoftwareCamera;

    // Description: a plain or zipped file, or a location URL (file:, http:, https:, or
    // local:NAME;ADDRESS;LENGTH in the memory device's memory). The memory device's registers read
    // 0 until written, or what the register image holds from address 0 on: a file, or bytes.
    LxString description;
    LxString memoryImageFile;
    std::vector<uint8_t> memoryImage;

    // GigEVision: the camera's address (dotted IPv4), the access to take, the port's options. The
    // access also says how a GenTL device is opened (Monitor: for reading only).
    LxString address;
    LxGevAccess access = LxGevAccess::Control;
    LxGevPortOptions portOptions;

    // CameraLink: "PATH", "PATH:BAUD" or "PATH@BAUD" (9600 baud without one). The line is opened
    // raw, 8N1, and the array built from the first description the camera lists.
    LxString serialLine;

    // GenTL: the producer (a .cti file's path, or its name, with or without .cti, looked for in
    // GENICAM_GENTL64_PATH's folders) and the device: its identifier, serial number or user
    // name; the producer's first device when empty.
    LxString producer;
    LxString deviceId;

    static LxDeviceSource SoftwareCamera();
    static LxDeviceSource Description(const LxString& fileOrUrl, const LxString& memoryImageFile = "");
    static LxDeviceSource Description(const LxString& fileOrUrl, std::vector<uint8_t> memoryImage);
    static LxDeviceSource GigEVision(const LxString& address, LxGevAccess access = LxGevAccess::Control,
                                     const LxGevPortOptions& options = LxGevPortOptions());
    static LxDeviceSource CameraLink(const LxString& serialLine);
    static LxDeviceSource CameraLink(const LxString& path, uint32_t baud);
    static LxDeviceSource GenTL(const LxString& producer, const LxString& deviceId = "",
                                LxGevAccess access = LxGevAccess::Control);
};
