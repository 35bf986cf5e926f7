#pragma once

#include <memory>
#include <mutex>

#include "LxExport.h"
#include "INodeMapRegisterFactory.h"

namespace LxGenICamLib {

// The register factory of a software device whose registers live in memory: it makes
// WdUtilsLib::Device::MemoryRegister objects that run the records' operation objects, all sharing
// one device lock, and reading and writing numbers in the device's byte order.
class LX_EXPORT MemoryRegisterFactory : public INodeMapRegisterFactory {
public:
    explicit MemoryRegisterFactory(bool bigEndian = false);
    ~MemoryRegisterFactory() override;

    WdUtilsLib::Device::IRegister* CreateRegister(uint32_t length, const std::string& name,
                                                  WdUtilsLib::Device::IErrorHandler* errorHandler) override;
    WdUtilsLib::Device::IRegister* CreateEnumRegister(
        uint32_t length, const std::string& name, WdUtilsLib::Device::IErrorHandler* errorHandler) override;

private:
    bool m_bigEndian;
    std::shared_ptr<std::recursive_mutex> m_deviceLock;
};

}  // namespace LxGenICamLib
