#include "LxDevice.h"

#include "DeviceImpl.h"
#include "LxGevDevice.h"

using LxDevicesLib::DeviceImpl;

LxDevice::LxDevice() : m_impl(new DeviceImpl) {}

LxDevice::~LxDevice() {
    delete m_impl;
}

LxResult LxDevice::Open(const LxDeviceSource& source) {
    return m_impl->Open(source);
}

LxResult LxDevice::Close() {
    return m_impl->Close();
}

bool LxDevice::IsOpen() const {
    return m_impl->backend != nullptr;
}

LxDeviceKind LxDevice::GetKind() const {
    return m_impl->kind;
}

LxString LxDevice::GetName() const {
    return m_impl->name;
}

GenApi::IPort* LxDevice::GetPort() const {
    return m_impl->backend ? m_impl->backend->Port() : nullptr;
}

GenApi::INodeMap* LxDevice::GetNodeMap() const {
    return m_impl->backend ? m_impl->backend->NodeMap() : nullptr;
}

LxGenParameterArray* LxDevice::GetParameters() const {
    return m_impl->backend ? m_impl->backend->Parameters() : nullptr;
}

LxGevDevice* LxDevice::GetGevDevice() const {
    return m_impl->backend ? m_impl->backend->Gev() : nullptr;
}

LxGevPort* LxDevice::GetGevPort() const {
    LxGevDevice* device = GetGevDevice();
    return device ? device->GetPort() : nullptr;
}

LxResult LxDevice::GetDescription(std::vector<uint8_t>& bytes) const {
    if (!m_impl->backend)
        return LxResult(LxResultCode::STATE_ERROR, "the device is not open");
    return m_impl->backend->Description(bytes);
}

LxResult LxDevice::CheckUsable() const {
    if (!m_impl->backend)
        return LxResult(LxResultCode::STATE_ERROR, "the device is not open");
    return m_impl->backend->CheckUsable();
}

LxResult LxDevice::TakeTransferError() {
    return m_impl->backend ? m_impl->backend->TakeTransferError() : LxResult();
}
