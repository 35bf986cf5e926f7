#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "GenApi/IPort.h"

namespace LxDevicesLib {

// Device memory for descriptions opened without a camera: an optional image from address 0 on,
// and every other byte 0 until written.
class MemoryDevicePort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void* buffer, int64_t address, int64_t length) override;
    void Write(const void* buffer, int64_t address, int64_t length) override;
    void SetImage(std::vector<uint8_t> image) { m_image = std::move(image); }

private:
    std::vector<uint8_t> m_image;
    std::map<int64_t, uint8_t> m_written;
};

}  // namespace LxDevicesLib
