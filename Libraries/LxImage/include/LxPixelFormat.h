#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxString.h"

// Pixel formats by their 32-bit PFNC codes, as cameras announce them in a frame's leader and in
// their PixelFormat feature. The code says how many bits a pixel takes (bits 16 to 23).
namespace LxPixelFormat {
constexpr uint32_t Mono8 = 0x01080001;
constexpr uint32_t Mono10 = 0x01100003;
constexpr uint32_t Mono12 = 0x01100005;
constexpr uint32_t Mono14 = 0x01100025;
constexpr uint32_t Mono16 = 0x01100007;
constexpr uint32_t Mono12Packed = 0x010C0006;
constexpr uint32_t BayerGR8 = 0x01080008;
constexpr uint32_t BayerRG8 = 0x01080009;
constexpr uint32_t BayerGB8 = 0x0108000A;
constexpr uint32_t BayerBG8 = 0x0108000B;
constexpr uint32_t RGB8 = 0x02180014;
constexpr uint32_t BGR8 = 0x02180015;
constexpr uint32_t RGBa8 = 0x02200016;
constexpr uint32_t BGRa8 = 0x02200017;
constexpr uint32_t YUV422_8_UYVY = 0x0210001F;

// The PFNC name of a code ("Mono8"), or the code in hexadecimal ("0x810C0001") when it has none
// here (the formats of the standard's table up to the polarised ones; custom codes have the top bit).
LX_EXPORT LxString Name(uint32_t code);
// The code of a PFNC name, or 0 for a name not in the table. Older names of the same codes
// ("RGB8Packed", "YUV422Packed") are known too.
LX_EXPORT uint32_t FromName(const LxString& name);
// Bits one pixel takes.
inline uint32_t BitsPerPixel(uint32_t code) {
    return (code >> 16) & 0xFF;
}
}  // namespace LxPixelFormat
