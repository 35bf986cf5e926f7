#include "DeviceState.h"

#include "LxResultCodes.h"
#include "ProducerSession.h"
#include "SafeCall.h"
#include "StreamState.h"

namespace LxGenTLLib {

using namespace GenTLAbi;

namespace {

std::string Listing(const std::vector<LxGenTLDeviceInfo>& devices) {
    std::string text;
    for (const LxGenTLDeviceInfo& device : devices) {
        text += (text.empty() ? "" : ", ") + device.id.str();
        if (!device.serialNumber.IsEmpty() || !device.userName.IsEmpty())
            text += " (" + device.serialNumber.str() +
                    (device.userName.IsEmpty() ? "" : ", " + device.userName.str()) + ")";
    }
    return text;
}

DEVICE_ACCESS_FLAGS Flags(LxGenTLAccess access) {
    switch (access) {
        case LxGenTLAccess::ReadOnly:
            return DEVICE_ACCESS_READONLY;
        case LxGenTLAccess::Exclusive:
            return DEVICE_ACCESS_EXCLUSIVE;
        default:
            return DEVICE_ACCESS_CONTROL;
    }
}

}  // namespace

LxResult DeviceState::Select(const std::vector<LxGenTLDeviceInfo>& devices, const std::string& selector,
                             const std::string& producer, LxGenTLDeviceInfo& chosen) {
    if (devices.empty())
        return LxResult(LxResultCode::NOT_FOUND, "the producer " + producer + " lists no device");
    if (selector.empty()) {
        chosen = devices.front();
        return LxResult();
    }
    for (const LxGenTLDeviceInfo& device : devices) {
        if (device.id == selector.c_str()) {
            chosen = device;
            return LxResult();
        }
    }
    const std::pair<const char*, LxString LxGenTLDeviceInfo::*> fields[] = {
        {"serial number", &LxGenTLDeviceInfo::serialNumber},
        {"user name", &LxGenTLDeviceInfo::userName},
    };
    for (const auto& field : fields) {
        std::vector<LxGenTLDeviceInfo> matches;
        for (const LxGenTLDeviceInfo& device : devices) {
            if (device.*(field.second) == selector.c_str())
                matches.push_back(device);
        }
        if (matches.size() == 1) {
            chosen = matches.front();
            return LxResult();
        }
        if (matches.size() > 1)
            return LxResult(LxResultCode::INVALID_PARAMETER, std::to_string(matches.size()) + " devices of " +
                                                                 producer + " have the " + field.first + " " +
                                                                 selector + ": " + Listing(matches) +
                                                                 "; name one by its identifier");
    }
    return LxResult(LxResultCode::NOT_FOUND, "no device of " + producer +
                                                 " has the identifier, serial number or user name " +
                                                 selector + "; it lists " + Listing(devices));
}

LxResult DeviceState::Open(const std::shared_ptr<ProducerSession>& producer, const std::string& selector,
                           LxGenTLAccess access) {
    Close();
    const std::string path = producer->Info().path.str();
    std::lock_guard<std::recursive_mutex> lock(producer->Lock());
    std::vector<LxGenTLDeviceInfo> devices;
    LxResult result = producer->ListDevices(devices, 500);
    if (!result.IsOK())
        return LxResult(result.GetCode(), result.GetSecondCode(),
                        "cannot list the devices of " + path + ": " + result.GetDescription().str());
    LxGenTLDeviceInfo chosen;
    result = Select(devices, selector, path, chosen);
    if (!result.IsOK())
        return result;
    const std::string what = "the GenTL device " + chosen.id.str() + " of " + path;
    void* interfaceHandle = nullptr;
    result = producer->OpenInterface(chosen.interfaceId.str(), interfaceHandle);
    void* opened = nullptr;
    if (result.IsOK())
        result = producer->Check("IFOpenDevice", SafeCall(producer->Functions().IFOpenDevice, interfaceHandle,
                                                          chosen.id.str().c_str(), Flags(access), &opened));
    if (result.IsOK() && !opened)
        result = ProducerLibrary::Broken("IFOpenDevice", "it gave no handle");
    void* remoteHandle = nullptr;
    if (result.IsOK())
        result =
            producer->Check("DevGetPort", SafeCall(producer->Functions().DevGetPort, opened, &remoteHandle));
    if (result.IsOK() && !remoteHandle)
        result = ProducerLibrary::Broken("DevGetPort", "it gave no handle");
    if (!result.IsOK()) {
        if (opened)
            SafeCall(producer->Functions().DevClose, opened);
        return LxResult(result.GetCode(), result.GetSecondCode(),
                        "cannot open " + what + ": " + result.GetDescription().str());
    }
    session = producer;
    info = chosen;
    name = what;
    device = opened;
    remote = std::make_unique<PortNodeMap>(session, remoteHandle, "the remote device " + chosen.id.str());
    result = remote->Load();
    if (!result.IsOK()) {
        Close();
        return LxResult(result.GetCode(), result.GetSecondCode(),
                        "cannot open " + what + ": " + result.GetDescription().str());
    }
    return LxResult();
}

void DeviceState::Close() {
    while (!streams.empty())
        streams.back()->Close();
    // The node maps read through the device's ports: they go before the device.
    remote.reset();
    deviceModule.reset();
    if (device && session) {
        std::lock_guard<std::recursive_mutex> lock(session->Lock());
        SafeCall(session->Functions().DevClose, device);
    }
    device = nullptr;
    session.reset();
    info = LxGenTLDeviceInfo();
    name.clear();
}

PortNodeMap* DeviceState::Module(LxGenTLModule module, LxResult* why) {
    if (!IsOpen()) {
        if (why)
            *why = LxResult(LxResultCode::STATE_ERROR, "the device is not open");
        return nullptr;
    }
    switch (module) {
        case LxGenTLModule::System:
            return &session->SystemNodeMap(session);
        case LxGenTLModule::Interface:
            return session->InterfaceNodeMap(session, info.interfaceId.str(), why);
        default:
            if (!deviceModule)
                deviceModule =
                    std::make_unique<PortNodeMap>(session, device, "the device module of " + info.id.str());
            return deviceModule.get();
    }
}

}  // namespace LxGenTLLib
