#include "SoftPort.h"

#include <cstdio>
#include <cstring>
#include <exception>

#include "GenApi/GenApi.h"
#include "InfoAnswer.h"
#include "LastError.h"

namespace LxSoftProducer {

using namespace GenTLAbi;

namespace {

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

SoftPort::SoftPort(GenApi::IPort* registers, std::string description, std::string fileName,
                   PortIdentity identity)
    : m_registers(registers),
      m_description(std::move(description)),
      m_fileName(std::move(fileName)),
      m_identity(std::move(identity)) {}

GC_ERROR SoftPort::Read(uint64_t address, void* buffer, size_t* size) {
    if (!buffer || !size)
        return Fail(GC_ERR_INVALID_PARAMETER, "no buffer or no size given");
    const size_t length = *size;
    if (address >= kDescriptionAddress) {
        const uint64_t offset = address - kDescriptionAddress;
        if (offset > m_description.size() || length > m_description.size() - offset)
            return Fail(GC_ERR_INVALID_ADDRESS, "0x" + Hex(address) + " + " + std::to_string(length) +
                                                    " lies beyond the description of " + m_identity.id);
        std::memcpy(buffer, m_description.data() + offset, length);
        return GC_ERR_SUCCESS;
    }
    try {
        m_registers->Read(buffer, static_cast<int64_t>(address), static_cast<int64_t>(length));
        return GC_ERR_SUCCESS;
    } catch (const GenICam::GenericException& error) {
        *size = 0;
        return Fail(GC_ERR_IO, error.GetDescription());
    }
}

GC_ERROR SoftPort::Write(uint64_t address, const void* buffer, size_t* size) {
    if (!buffer || !size)
        return Fail(GC_ERR_INVALID_PARAMETER, "no buffer or no size given");
    if (!m_writable)
        return Fail(GC_ERR_ACCESS_DENIED, m_identity.id + " is open for reading only");
    if (address >= kDescriptionAddress)
        return Fail(GC_ERR_ACCESS_DENIED, "the description of " + m_identity.id + " cannot be written");
    try {
        m_registers->Write(buffer, static_cast<int64_t>(address), static_cast<int64_t>(*size));
        return GC_ERR_SUCCESS;
    } catch (const GenICam::GenericException& error) {
        *size = 0;
        return Fail(GC_ERR_IO, error.GetDescription());
    }
}

GC_ERROR SoftPort::ReadStacked(PORT_REGISTER_STACK_ENTRY* entries, size_t* count) {
    if (!entries || !count)
        return Fail(GC_ERR_INVALID_PARAMETER, "no entries or no count given");
    const size_t total = *count;
    for (size_t i = 0; i < total; ++i) {
        size_t size = entries[i].Size;
        const GC_ERROR result = Read(entries[i].Address, entries[i].pBuffer, &size);
        if (result != GC_ERR_SUCCESS) {
            *count = i;
            return result;
        }
    }
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftPort::WriteStacked(PORT_REGISTER_STACK_ENTRY* entries, size_t* count) {
    if (!entries || !count)
        return Fail(GC_ERR_INVALID_PARAMETER, "no entries or no count given");
    const size_t total = *count;
    for (size_t i = 0; i < total; ++i) {
        size_t size = entries[i].Size;
        const GC_ERROR result = Write(entries[i].Address, entries[i].pBuffer, &size);
        if (result != GC_ERR_SUCCESS) {
            *count = i;
            return result;
        }
    }
    return GC_ERR_SUCCESS;
}

GC_ERROR SoftPort::GetInfo(PORT_INFO_CMD command, INFO_DATATYPE* type, void* buffer, size_t* size) const {
    switch (command) {
        case PORT_INFO_ID:
            return AnswerText(m_identity.id, type, buffer, size);
        case PORT_INFO_VENDOR:
            return AnswerText(m_identity.vendor, type, buffer, size);
        case PORT_INFO_MODEL:
            return AnswerText(m_identity.model, type, buffer, size);
        case PORT_INFO_TLTYPE:
            return AnswerText(m_identity.tlType, type, buffer, size);
        case PORT_INFO_MODULE:
            return AnswerText(m_identity.module, type, buffer, size);
        case PORT_INFO_LITTLE_ENDIAN:
            return AnswerBool(true, type, buffer, size);
        case PORT_INFO_BIG_ENDIAN:
            return AnswerBool(false, type, buffer, size);
        case PORT_INFO_ACCESS_READ:
            return AnswerBool(true, type, buffer, size);
        case PORT_INFO_ACCESS_WRITE:
            return AnswerBool(m_writable, type, buffer, size);
        case PORT_INFO_ACCESS_NA:
        case PORT_INFO_ACCESS_NI:
            return AnswerBool(false, type, buffer, size);
        case PORT_INFO_VERSION:
            return AnswerText(m_identity.version, type, buffer, size);
        case PORT_INFO_PORTNAME:
            return AnswerText(m_identity.portName, type, buffer, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED, "port info " + std::to_string(command) + " is not known");
    }
}

GC_ERROR SoftPort::GetURLInfo(uint32_t index, URL_INFO_CMD command, INFO_DATATYPE* type, void* buffer,
                              size_t* size) const {
    if (index >= URLCount())
        return Fail(GC_ERR_INVALID_INDEX, m_identity.id + " has one URL, not " + std::to_string(index + 1));
    switch (command) {
        case URL_INFO_URL:
            return AnswerText(URL(), type, buffer, size);
        case URL_INFO_SCHEMA_VER_MAJOR:
        case URL_INFO_FILE_VER_MAJOR:
            return AnswerValue<int32_t>(1, INFO_DATATYPE_INT32, type, buffer, size);
        case URL_INFO_SCHEMA_VER_MINOR:
            return AnswerValue<int32_t>(1, INFO_DATATYPE_INT32, type, buffer, size);
        case URL_INFO_FILE_VER_MINOR:
        case URL_INFO_FILE_VER_SUBMINOR:
            return AnswerValue<int32_t>(0, INFO_DATATYPE_INT32, type, buffer, size);
        case URL_INFO_FILE_REGISTER_ADDRESS:
            return AnswerValue<uint64_t>(kDescriptionAddress, INFO_DATATYPE_UINT64, type, buffer, size);
        case URL_INFO_FILE_SIZE:
            return AnswerValue<uint64_t>(m_description.size(), INFO_DATATYPE_UINT64, type, buffer, size);
        case URL_INFO_SCHEME:
            return AnswerValue<int32_t>(URL_SCHEME_LOCAL, INFO_DATATYPE_INT32, type, buffer, size);
        case URL_INFO_FILENAME:
            return AnswerText(m_fileName, type, buffer, size);
        default:
            return Fail(GC_ERR_NOT_IMPLEMENTED, "URL info " + std::to_string(command) + " is not known");
    }
}

std::string SoftPort::URL() const {
    return "local:" + m_fileName + ";" + Hex(kDescriptionAddress) + ";" + Hex(m_description.size()) +
           "?SchemaVersion=1.1.0";
}

}  // namespace LxSoftProducer
