#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"
#include "WdUtilsLib/IRegisterInfo.h"

namespace WdUtilsLib {
namespace Device {

// A plain description of a register, for code that writes about registers without holding one.
class LX_EXPORT RegisterInfo : public IRegisterInfo {
public:
    // streamable: the register's value belongs to the device's settings (saved and restored).
    RegisterInfo(const std::string& name, uint32_t address, uint64_t length, bool readable, bool writable,
                 bool streamable);

    std::string GetName() const override { return m_name; }
    uint32_t GetAddress() const override { return m_address; }
    uint64_t GetLength() const override { return m_length; }
    bool IsReadable() const override { return m_readable; }
    bool IsWritable() const override { return m_writable; }
    bool IsStreamable() const { return m_streamable; }
    std::string GetAccessString() const override;

private:
    std::string m_name;
    uint32_t m_address;
    uint64_t m_length;
    bool m_readable;
    bool m_writable;
    bool m_streamable;
};

}  // namespace Device
}  // namespace WdUtilsLib
