#include "LxGevPort.h"

#include "GCBase/GCException.h"
#include "GevPortImpl.h"
#include "LxResultCodes.h"
#include "ResultConversion.h"

namespace {
using LxGenICamLib::ToLxResult;

// A failed transfer of the node map's port: kept as the port's last error and raised as the
// exception the node map expects of its port.
void RaiseOnFailure(LxGevPortLib::GevPortImpl& impl, const QoUtilsLib::Result& result) {
    if (result.IsOK())
        return;
    impl.SetLastError(result);
    throw GenICam::RuntimeException(
        GenICam::GenericException::Compose(result.GetMessage() ? result.GetMessage() : "The transfer failed",
                                           "RuntimeException", "", "")
            .c_str(),
        __FILE__, __LINE__);
}

LxResult SizeMismatch(const char* function) {
    return LxResult(LxResultCode::INVALID_PARAMETER,
                    LxString(std::string(function) + ": as many values as addresses are needed"));
}
}  // namespace

LxGevPort::LxGevPort() : m_impl(new LxGevPortLib::GevPortImpl) {}

LxGevPort::~LxGevPort() {
    delete m_impl;
}

LxResult LxGevPort::Open(const LxString& address, LxGevAccess access, const LxGevPortOptions& options) {
    return ToLxResult(m_impl->Open(address.str(), access, options));
}

LxResult LxGevPort::Close() {
    return ToLxResult(m_impl->Close());
}

bool LxGevPort::IsOpen() const {
    return m_impl->IsOpen();
}

LxGevAccess LxGevPort::GetAccess() const {
    return m_impl->Access();
}

LxString LxGevPort::GetAddress() const {
    return LxString(m_impl->Address());
}

uint32_t LxGevPort::GetCapabilities() const {
    return m_impl->Capabilities();
}

uint32_t LxGevPort::GetHeartbeatTimeout() const {
    return m_impl->HeartbeatTimeout();
}

LxResult LxGevPort::CheckDevice() {
    return ToLxResult(m_impl->CheckDevice());
}

void LxGevPort::SetControlLostHandler(std::function<void()> handler) {
    m_impl->SetControlLostHandler(std::move(handler));
}

LxResult LxGevPort::ReadRegister(uint32_t address, uint32_t& value) {
    return ToLxResult(m_impl->ReadRegisters(&address, &value, 1));
}

LxResult LxGevPort::WriteRegister(uint32_t address, uint32_t value) {
    return ToLxResult(m_impl->WriteRegisters(&address, &value, 1));
}

LxResult LxGevPort::ReadRegisters(const std::vector<uint32_t>& addresses, std::vector<uint32_t>& values) {
    values.assign(addresses.size(), 0);
    return ToLxResult(m_impl->ReadRegisters(addresses.data(), values.data(), addresses.size()));
}

LxResult LxGevPort::WriteRegisters(const std::vector<uint32_t>& addresses,
                                   const std::vector<uint32_t>& values) {
    if (addresses.size() != values.size())
        return SizeMismatch("LxGevPort::WriteRegisters");
    return ToLxResult(m_impl->WriteRegisters(addresses.data(), values.data(), addresses.size()));
}

LxResult LxGevPort::ReadMemory(uint32_t address, void* buffer, uint32_t length) {
    return ToLxResult(m_impl->ReadBytes(address, static_cast<uint8_t*>(buffer), length));
}

LxResult LxGevPort::WriteMemory(uint32_t address, const void* buffer, uint32_t length) {
    return ToLxResult(m_impl->WriteBytes(address, static_cast<const uint8_t*>(buffer), length));
}

LxResult LxGevPort::GetLastError() const {
    return ToLxResult(m_impl->LastError());
}

void LxGevPort::ResetLastError() {
    m_impl->SetLastError(QoUtilsLib::Result());
}

void LxGevPort::Read(void* buffer, int64_t address, int64_t length) {
    RaiseOnFailure(*m_impl, m_impl->ReadBytes(address, static_cast<uint8_t*>(buffer), length));
}

void LxGevPort::Write(const void* buffer, int64_t address, int64_t length) {
    RaiseOnFailure(*m_impl, m_impl->WriteBytes(address, static_cast<const uint8_t*>(buffer), length));
}

void LxGevPort::ReadStacked(GenApi::PORT_REGISTER_STACK_ENTRY* entries, size_t count, bool* filled) {
    RaiseOnFailure(*m_impl, m_impl->ReadStacked(entries, count, filled));
}

GenApi::EAccessMode LxGevPort::GetAccessMode() const {
    return m_impl->AccessMode();
}
