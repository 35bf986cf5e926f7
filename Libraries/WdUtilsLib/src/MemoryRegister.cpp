#include "WdUtilsLib/MemoryRegister.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "LxResultCodes.h"
#include "WdUtilsLib/EnumEntry.h"
#include "WdUtilsLib/IErrorHandler.h"
#include "WdUtilsLib/IOperation.h"
#include "WdUtilsLib/OperationContext.h"
#include "WdUtilsLib/RegisterValue.h"

namespace WdUtilsLib {
namespace Device {

using Lock = std::lock_guard<std::recursive_mutex>;

MemoryRegister::MemoryRegister(const std::string& name, uint32_t length, IErrorHandler* errorHandler,
                               DeviceLock deviceLock, bool bigEndian)
    : m_name(name),
      m_length(length),
      m_bigEndian(bigEndian),
      m_errorHandler(errorHandler),
      m_lock(deviceLock ? std::move(deviceLock) : std::make_shared<std::recursive_mutex>()) {}

MemoryRegister::~MemoryRegister() = default;

std::vector<uint8_t>& MemoryRegister::Bytes() const {
    // Made at the first use: a device is built from thousands of registers, most of which are
    // read or written only later, if ever.
    if (m_bytes.size() != m_length)
        m_bytes.assign(m_length, 0);
    return m_bytes;
}

std::string MemoryRegister::GetAccessString() const {
    return AccessString(m_readable, m_writable);
}

void MemoryRegister::SetAccess(bool readable, bool writable) {
    m_readable = readable;
    m_writable = writable;
}

QoUtilsLib::Result MemoryRegister::Report(QoUtilsLib::Result error) const {
    if (m_errorHandler) {
        // The handler is told, never trusted: what it throws must not reach the port's caller.
        try {
            m_errorHandler->OnError(*this, error);
        } catch (...) {
        }
    }
    return error;
}

QoUtilsLib::Result MemoryRegister::CheckRange(const char* what, uint32_t length, uint32_t offset) const {
    if (uint64_t(offset) + length > m_length)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER,
                                  "%s %u bytes at offset %u does not fit register %s of %u bytes", what,
                                  length, offset, m_name.c_str(), m_length);
    return QoUtilsLib::Result();
}

QoUtilsLib::Result MemoryRegister::RunOne(IOperation& operation, OperationContext& context) {
    try {
        return operation.Execute(context);
    } catch (const std::exception& e) {
        return QoUtilsLib::Result(LxResultCode::GENERIC_ERROR, "Operation of register %s failed: %s",
                                  m_name.c_str(), e.what());
    } catch (...) {
        return QoUtilsLib::Result(LxResultCode::GENERIC_ERROR,
                                  "Operation of register %s failed with an unknown exception",
                                  m_name.c_str());
    }
}

QoUtilsLib::Result MemoryRegister::Run(const Operations& list, OperationContext& context) {
    for (const std::unique_ptr<IOperation>& operation : list) {
        QoUtilsLib::Result result = RunOne(*operation, context);
        if (!result.IsOK())
            return result;
    }
    return QoUtilsLib::Result();
}

QoUtilsLib::Result MemoryRegister::RunEntryOperations(OperationContext& context) {
    if (m_entries.empty())
        return QoUtilsLib::Result();
    const uint64_t value = RegisterValue::GetInteger(Bytes(), m_bigEndian);
    for (const std::unique_ptr<EnumEntry>& entry : m_entries) {
        if (entry->Value != value)
            continue;
        for (IOperation* operation : entry->Operations) {
            if (!operation)
                continue;
            QoUtilsLib::Result result = RunOne(*operation, context);
            if (!result.IsOK())
                return result;
        }
    }
    return QoUtilsLib::Result();
}

QoUtilsLib::Result MemoryRegister::Read(void* buffer, uint32_t length, uint32_t offset) {
    Lock lock(*m_lock);
    if (!m_readable)
        return Report(
            QoUtilsLib::Result(LxResultCode::GENERIC_ERROR, "Register %s is not readable", m_name.c_str()));
    QoUtilsLib::Result result = CheckRange("Reading", length, offset);
    if (!result.IsOK())
        return Report(std::move(result));
    if (!m_before.empty()) {
        OperationContext context(*this, Bytes(), OperationContext::Access::Read,
                                 OperationContext::Stage::Before);
        result = Run(m_before, context);
        if (!result.IsOK())
            return Report(std::move(result));
    }
    if (length)
        std::memcpy(buffer, Bytes().data() + offset, length);
    if (!m_after.empty()) {
        OperationContext context(*this, Bytes(), OperationContext::Access::Read,
                                 OperationContext::Stage::After);
        result = Run(m_after, context);
        if (!result.IsOK())
            return Report(std::move(result));
    }
    return QoUtilsLib::Result();
}

QoUtilsLib::Result MemoryRegister::Write(const void* buffer, uint32_t length, uint32_t offset) {
    Lock lock(*m_lock);
    if (!m_writable)
        return Report(
            QoUtilsLib::Result(LxResultCode::GENERIC_ERROR, "Register %s is not writable", m_name.c_str()));
    QoUtilsLib::Result result = CheckRange("Writing", length, offset);
    if (!result.IsOK())
        return Report(std::move(result));
    std::vector<uint8_t> proposed = Bytes();
    if (length)
        std::memcpy(proposed.data() + offset, buffer, length);
    if (!m_before.empty()) {
        OperationContext context(*this, proposed, OperationContext::Access::Write,
                                 OperationContext::Stage::Before);
        result = Run(m_before, context);
        if (!result.IsOK())
            return Report(std::move(result));
    }
    // proposed holds the previous bytes from here on, for a refusal after the store.
    Bytes().swap(proposed);
    if (m_after.empty() && m_entries.empty())
        return QoUtilsLib::Result();
    OperationContext context(*this, Bytes(), OperationContext::Access::Write, OperationContext::Stage::After);
    result = Run(m_after, context);
    if (result.IsOK())
        result = RunEntryOperations(context);
    if (!result.IsOK()) {
        Bytes().swap(proposed);
        return Report(std::move(result));
    }
    return QoUtilsLib::Result();
}

QoUtilsLib::Result MemoryRegister::Take(Operations& list, IOperation* operation) {
    if (!operation)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No operation for register %s",
                                  m_name.c_str());
    Lock lock(*m_lock);
    list.emplace_back(operation);
    return QoUtilsLib::Result();
}

QoUtilsLib::Result MemoryRegister::AddOperationA(IOperation* operation) {
    return Take(m_before, operation);
}

QoUtilsLib::Result MemoryRegister::AddOperationB(IOperation* operation) {
    return Take(m_after, operation);
}

QoUtilsLib::Result MemoryRegister::AddOperation(IOperation* operation) {
    return Take(m_before, operation);
}

QoUtilsLib::Result MemoryRegister::AddEntry(EnumEntry* entry) {
    if (!entry)
        return QoUtilsLib::Result(LxResultCode::INVALID_PARAMETER, "No entry for register %s",
                                  m_name.c_str());
    Lock lock(*m_lock);
    m_entries.emplace_back(entry);
    return QoUtilsLib::Result();
}

size_t MemoryRegister::GetEntryCount() const {
    Lock lock(*m_lock);
    return m_entries.size();
}

const EnumEntry* MemoryRegister::GetEntry(size_t index) const {
    Lock lock(*m_lock);
    return index < m_entries.size() ? m_entries[index].get() : nullptr;
}

std::vector<uint8_t> MemoryRegister::GetBytes() const {
    Lock lock(*m_lock);
    return Bytes();
}

void MemoryRegister::SetBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != m_length)
        throw std::invalid_argument("Register " + m_name + " has " + std::to_string(m_length) +
                                    " bytes, not " + std::to_string(bytes.size()));
    Lock lock(*m_lock);
    Bytes() = bytes;
}

uint64_t MemoryRegister::GetInteger() const {
    Lock lock(*m_lock);
    return RegisterValue::GetInteger(Bytes(), m_bigEndian);
}

int64_t MemoryRegister::GetSignedInteger() const {
    Lock lock(*m_lock);
    return RegisterValue::GetSignedInteger(Bytes(), m_bigEndian);
}

void MemoryRegister::SetInteger(uint64_t value) {
    Lock lock(*m_lock);
    RegisterValue::SetInteger(Bytes(), value, m_bigEndian);
}

double MemoryRegister::GetFloat() const {
    Lock lock(*m_lock);
    return RegisterValue::GetFloat(Bytes(), m_bigEndian);
}

void MemoryRegister::SetFloat(double value) {
    Lock lock(*m_lock);
    RegisterValue::SetFloat(Bytes(), value, m_bigEndian);
}

std::string MemoryRegister::GetString() const {
    Lock lock(*m_lock);
    return RegisterValue::GetString(Bytes());
}

void MemoryRegister::SetString(const std::string& text) {
    Lock lock(*m_lock);
    RegisterValue::SetString(Bytes(), text);
}

}  // namespace Device
}  // namespace WdUtilsLib
