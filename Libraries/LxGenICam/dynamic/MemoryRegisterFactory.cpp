#include "MemoryRegisterFactory.h"

#include "WdUtilsLib/MemoryRegister.h"

namespace LxGenICamLib {

MemoryRegisterFactory::MemoryRegisterFactory(bool bigEndian)
    : m_bigEndian(bigEndian), m_deviceLock(std::make_shared<std::recursive_mutex>()) {}

MemoryRegisterFactory::~MemoryRegisterFactory() = default;

WdUtilsLib::Device::IRegister* MemoryRegisterFactory::CreateRegister(
    uint32_t length, const std::string& name, WdUtilsLib::Device::IErrorHandler* errorHandler) {
    return new WdUtilsLib::Device::MemoryRegister(name, length, errorHandler, m_deviceLock, m_bigEndian);
}

WdUtilsLib::Device::IRegister* MemoryRegisterFactory::CreateEnumRegister(
    uint32_t length, const std::string& name, WdUtilsLib::Device::IErrorHandler* errorHandler) {
    return CreateRegister(length, name, errorHandler);
}

}  // namespace LxGenICamLib
