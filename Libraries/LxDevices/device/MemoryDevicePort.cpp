#include "MemoryDevicePort.h"

namespace LxDevicesLib {

void MemoryDevicePort::Read(void* buffer, int64_t address, int64_t length) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (int64_t i = 0; i < length; ++i) {
        const int64_t at = address + i;
        auto found = m_written.find(at);
        if (found != m_written.end())
            bytes[i] = found->second;
        else
            bytes[i] =
                at >= 0 && static_cast<uint64_t>(at) < m_image.size() ? m_image[static_cast<size_t>(at)] : 0;
    }
}

void MemoryDevicePort::Write(const void* buffer, int64_t address, int64_t length) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < length; ++i)
        m_written[address + i] = bytes[i];
}

}  // namespace LxDevicesLib
