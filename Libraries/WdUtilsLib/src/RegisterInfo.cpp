#include "WdUtilsLib/RegisterInfo.h"

namespace WdUtilsLib {
namespace Device {

RegisterInfo::RegisterInfo(const std::string& name, uint32_t address, uint64_t length, bool readable,
                           bool writable, bool streamable)
    : m_name(name),
      m_address(address),
      m_length(length),
      m_readable(readable),
      m_writable(writable),
      m_streamable(streamable) {}

std::string RegisterInfo::GetAccessString() const {
    return AccessString(m_readable, m_writable);
}

}  // namespace Device
}  // namespace WdUtilsLib
