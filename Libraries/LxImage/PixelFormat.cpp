#include <cstdio>
#include <cstring>

#include "LxPixelFormat.h"

namespace {

struct NamedFormat {
    const char* name;
    uint32_t code;
};

// The standard's codes (PFNC, with the GigE Vision 1.x names it keeps).
const NamedFormat kFormats[] = {
    {"Mono1p", 0x01010037},
    {"Mono2p", 0x01020038},
    {"Mono4p", 0x01040039},
    {"Mono8", 0x01080001},
    {"Mono8s", 0x01080002},
    {"Mono10", 0x01100003},
    {"Mono10Packed", 0x010C0004},
    {"Mono10p", 0x010A0046},
    {"Mono12", 0x01100005},
    {"Mono12Packed", 0x010C0006},
    {"Mono12p", 0x010C0047},
    {"Mono14", 0x01100025},
    {"Mono16", 0x01100007},
    {"BayerGR8", 0x01080008},
    {"BayerRG8", 0x01080009},
    {"BayerGB8", 0x0108000A},
    {"BayerBG8", 0x0108000B},
    {"BayerGR10", 0x0110000C},
    {"BayerRG10", 0x0110000D},
    {"BayerGB10", 0x0110000E},
    {"BayerBG10", 0x0110000F},
    {"BayerGR12", 0x01100010},
    {"BayerRG12", 0x01100011},
    {"BayerGB12", 0x01100012},
    {"BayerBG12", 0x01100013},
    {"BayerGR10Packed", 0x010C0026},
    {"BayerRG10Packed", 0x010C0027},
    {"BayerGB10Packed", 0x010C0028},
    {"BayerBG10Packed", 0x010C0029},
    {"BayerGR12Packed", 0x010C002A},
    {"BayerRG12Packed", 0x010C002B},
    {"BayerGB12Packed", 0x010C002C},
    {"BayerBG12Packed", 0x010C002D},
    {"BayerGR16", 0x0110002E},
    {"BayerRG16", 0x0110002F},
    {"BayerGB16", 0x01100030},
    {"BayerBG16", 0x01100031},
    {"BayerBG10p", 0x010A0052},
    {"BayerGB10p", 0x010A0054},
    {"BayerGR10p", 0x010A0056},
    {"BayerRG10p", 0x010A0058},
    {"BayerBG12p", 0x010C0053},
    {"BayerGB12p", 0x010C0055},
    {"BayerGR12p", 0x010C0057},
    {"BayerRG12p", 0x010C0059},
    {"RGB8", 0x02180014},
    {"BGR8", 0x02180015},
    {"RGBa8", 0x02200016},
    {"BGRa8", 0x02200017},
    {"RGB10", 0x02300018},
    {"BGR10", 0x02300019},
    {"RGB12", 0x0230001A},
    {"BGR12", 0x0230001B},
    {"RGB16", 0x02300033},
    {"RGB10V1Packed", 0x0220001C},
    {"RGB10p32", 0x0220001D},
    {"RGB12V1Packed", 0x02240034},
    {"RGB565p", 0x02100035},
    {"BGR565p", 0x02100036},
    {"RGB8_Planar", 0x02180021},
    {"RGB10_Planar", 0x02300022},
    {"RGB12_Planar", 0x02300023},
    {"RGB16_Planar", 0x02300024},
    {"YUV411_8_UYYVYY", 0x020C001E},
    {"YUV422_8_UYVY", 0x0210001F},
    {"YUV422_8", 0x02100032},
    {"YUV8_UYV", 0x02180020},
    {"YCbCr8_CbYCr", 0x0218003A},
    {"YCbCr422_8", 0x0210003B},
    {"YCbCr411_8_CbYYCrYY", 0x020C003C},
    {"YCbCr601_8_CbYCr", 0x0218003D},
    {"YCbCr601_422_8", 0x0210003E},
    {"YCbCr601_411_8_CbYYCrYY", 0x020C003F},
    {"YCbCr709_8_CbYCr", 0x02180040},
    {"YCbCr709_422_8", 0x02100041},
    {"YCbCr709_411_8_CbYYCrYY", 0x020C0042},
    {"YCbCr422_8_CbYCrY", 0x02100043},
    {"YCbCr601_422_8_CbYCrY", 0x02100044},
    {"YCbCr709_422_8_CbYCrY", 0x02100045},
    {"YCbCr411_8", 0x020C005A},
    {"YCbCr8", 0x0218005B},
    {"Polarized8", 0x01080060},
    {"Polarized10p", 0x010A0061},
    {"Polarized12p", 0x010C0062},
    {"Polarized16", 0x01100063},
    {"BayerRGPolarized8", 0x01080064},
    {"BayerRGPolarized10p", 0x010A0065},
    {"BayerRGPolarized12p", 0x010C0066},
    {"BayerRGPolarized16", 0x01100067},
};

// Names of GigE Vision 1.x and of older descriptions for codes the table names otherwise.
const NamedFormat kAliases[] = {
    {"RGB8Packed", 0x02180014},         {"BGR8Packed", 0x02180015},   {"RGBA8Packed", 0x02200016},
    {"BGRA8Packed", 0x02200017},        {"RGB10Packed", 0x02300018},  {"RGB12Packed", 0x0230001A},
    {"YUV411Packed", 0x020C001E},       {"YUV422Packed", 0x0210001F}, {"YUV444Packed", 0x02180020},
    {"YUV422_YUYV_Packed", 0x02100032},
};

}  // namespace

namespace LxPixelFormat {

LxString Name(uint32_t code) {
    for (const NamedFormat& format : kFormats)
        if (format.code == code)
            return LxString(format.name);
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return LxString(text);
}

uint32_t FromName(const LxString& name) {
    for (const NamedFormat& format : kFormats)
        if (name == format.name)
            return format.code;
    for (const NamedFormat& format : kAliases)
        if (name == format.name)
            return format.code;
    return 0;
}

}  // namespace LxPixelFormat
