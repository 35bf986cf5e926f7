#pragma once

#include <cstdint>

#include "LxExport.h"
#include "GenApi/IPort.h"

namespace WdUtilsLib {
namespace Device {
class IRegisterMap;
}
}  // namespace WdUtilsLib

namespace LxGenICamLib {

// The port of a software-defined device: serves the node map's reads and writes from the
// registers of a register map. An access must start where a register starts and may not be longer
// than it; failures are thrown as GenICam::RuntimeException, as the engine raises its own.
class LX_EXPORT DynamicPort : public GenApi::IPort {
public:
    // The map is not owned.
    explicit DynamicPort(WdUtilsLib::Device::IRegisterMap* registerMap);
    ~DynamicPort() override;
    DynamicPort(const DynamicPort&) = delete;
    DynamicPort& operator=(const DynamicPort&) = delete;

    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;
    GenApi::EAccessMode GetAccessMode() const override;

protected:
    WdUtilsLib::Device::IRegisterMap* registerMap;
    GenApi::EAccessMode accessMode;
};

}  // namespace LxGenICamLib
