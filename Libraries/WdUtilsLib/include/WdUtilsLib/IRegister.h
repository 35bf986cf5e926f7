#pragma once

#include <cstdint>

#include "LxExport.h"
#include "QoUtilsLib/Result.h"
#include "WdUtilsLib/IRegisterInfo.h"

namespace WdUtilsLib {
namespace Device {

class IRegisterMap;

// A register of a device: bytes that a port reads and writes.
class LX_EXPORT IRegister : public IRegisterInfo {
public:
    ~IRegister() override;

    // Copies length bytes, starting offset bytes into the register, to or from buffer. A failure
    // (the register cannot be used that way, the range does not fit, the device refuses) is an
    // error result; nothing is thrown.
    virtual QoUtilsLib::Result Read(void* buffer, uint32_t length, uint32_t offset) = 0;
    virtual QoUtilsLib::Result Write(const void* buffer, uint32_t length, uint32_t offset) = 0;

    // Told by a register map that takes the register (null when the map lets it go), so that the
    // register can reach the other registers of its device.
    virtual void SetRegisterMap(IRegisterMap* map) { (void)map; }
};

}  // namespace Device
}  // namespace WdUtilsLib
