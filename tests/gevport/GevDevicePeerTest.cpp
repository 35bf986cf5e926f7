// The road from an address to a parameter array, over a scripted device on 127.0.0.1 that
// keeps its description in its memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <nettle/sha1.h>
#include <unistd.h>

#include "GvcpPeer.h"
#include "PeerTestSupport.h"
#include "TempFolder.h"
#include "LxGenICam.h"
#include "LxGevDevice.h"
#include "LxResultCodes.h"

namespace {
using GevTest::GvcpPeer;
using GevTest::Options;

constexpr uint32_t kXmlAddress = 0x10000;
constexpr uint32_t kWidthAddress = 0x1F000;

const char kDescription[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="PeerCamera" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>DeviceVendorName</pFeature><pFeature>Width</pFeature><pFeature>LUTValue</pFeature></Category>
  <StringReg Name="DeviceVendorName">
    <Address>0x48</Address><Length>32</Length><AccessMode>RO</AccessMode><pPort>Device</pPort>
  </StringReg>
  <Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max><Inc>16</Inc></Integer>
  <IntReg Name="WidthReg">
    <Address>0x1F000</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>
    <Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Integer Name="LUTIndex"><Value>2</Value><Min>0</Min><Max>255</Max></Integer>
  <IntReg Name="LUTValue">
    <Address>0xFFFF0001E000</Address><pIndex Offset="4">LUTIndex</pIndex><Length>4</Length>
    <AccessMode>RW</AccessMode><pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>BigEndian</Endianess>
  </IntReg>
  <Port Name="Device"/>
</RegisterDescription>
)";

std::string Local(uint32_t address, size_t length) {
    char text[64];
    std::snprintf(text, sizeof text, "local:camera.xml;%X;%zX", address, length);
    return text;
}

// A device with its description at kXmlAddress and the locations given.
void Prepare(GvcpPeer& peer, const std::string& first, const std::string& second) {
    peer.SetBytes(kXmlAddress, kDescription, sizeof kDescription - 1);
    peer.SetBytes(0x0048, "PeerVendor", 10);
    peer.SetBytes(0x0200, first.c_str(), first.size());
    peer.SetBytes(0x0400, second.c_str(), second.size());
    peer.SetRegister(kWidthAddress, 320);
}

TEST(GevDeviceRoad, OpensUsesAndCloses) {
    GvcpPeer peer;
    Prepare(peer, Local(kXmlAddress, sizeof kDescription - 1), "");
    LxGevDevice device;
    EXPECT_EQ(device.GetParameters(), nullptr);
    const LxResult opened = device.Open("127.0.0.1", LxGevAccess::Control, Options(peer));
    ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
    EXPECT_EQ(device.GetXMLLocation(), Local(kXmlAddress, sizeof kDescription - 1).c_str());
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 2u);

    LxGenParameterArray* parameters = device.GetParameters();
    ASSERT_NE(parameters, nullptr);
    LxString vendor;
    EXPECT_TRUE(parameters->GetStringValue("DeviceVendorName", vendor).IsOK());
    EXPECT_EQ(vendor, "PeerVendor");
    int64_t width = 0;
    EXPECT_TRUE(parameters->GetIntegerValue("Width", width).IsOK());
    EXPECT_EQ(width, 320);
    EXPECT_TRUE(parameters->SetIntegerValue("Width", 640).IsOK());
    EXPECT_EQ(peer.Register(kWidthAddress), 640u);
    EXPECT_NE(device.GetNodeMap()->_GetNode("Width"), nullptr);
    // A register whose address carries flags above 32 bits, as real descriptions have them.
    peer.SetRegister(0x1E008, 77);
    int64_t lut = 0;
    EXPECT_TRUE(parameters->GetIntegerValue("LUTValue", lut).IsOK());
    EXPECT_EQ(lut, 77);

    EXPECT_EQ(device.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).GetCode(),
              LxResultCode::STATE_ERROR);
    EXPECT_TRUE(device.Close().IsOK());
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetParameters(), nullptr);
    EXPECT_FALSE(device.GetPort()->IsOpen());
    EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 0u);
}

// A value cached before the loss of control is not given out after it.
TEST(GevDeviceRoad, NoCachedValueAfterTheControlIsLost) {
    GvcpPeer peer;
    Prepare(peer, Local(kXmlAddress, sizeof kDescription - 1), "");
    peer.SetRegister(GvcpPeer::kHeartbeat, 1000);
    LxGevDevice device;
    ASSERT_TRUE(device.Open("127.0.0.1", LxGevAccess::Control, Options(peer)).IsOK());
    LxGenParameterArray& parameters = *device.GetParameters();
    int64_t width = 0;
    EXPECT_TRUE(parameters.GetIntegerValue("Width", width).IsOK());
    peer.SetRegister(kWidthAddress, 1024);
    EXPECT_TRUE(parameters.GetIntegerValue("Width", width).IsOK());
    ASSERT_EQ(width, 320) << "the node map caches the value";

    peer.Restart();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (device.GetPort()->CheckDevice().IsOK() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(device.GetPort()->CheckDevice().GetCode(), LxGevResultCode::CONTROL_LOST);
    width = 0;
    const LxResult read = parameters.GetIntegerValue("Width", width);
    EXPECT_FALSE(read.IsOK()) << width;
    EXPECT_NE(read.GetDescription().str().find("Control of the device was lost"), std::string::npos)
        << read.GetDescription().GetAscii();
    EXPECT_TRUE(device.Close().IsOK());
}

TEST(GevDeviceRoad, WhereTheDescriptionComesFrom) {
    const std::string good = Local(kXmlAddress, sizeof kDescription - 1);
    const std::string outside = Local(0x30000, 0x100);
    const std::string notXml = Local(0x0048, 0x20);  // the vendor name
    const struct {
        const char* name;
        std::string first, second;
        int32_t code;
        std::string text;  // the location used, or a part of the error
    } cases[] = {
        {"the first location", good, "", LxResultCode::OK, good},
        {"the second when the first does not load", outside, good, LxResultCode::OK, good},
        {"no location at all", "", "", LxResultCode::XML_RETRIEVAL_ERROR,
         "names no location of its description"},
        {"a location the device cannot read", outside, "", LxGevResultCode::DEVICE_ERROR,
         "at '" + outside + "': READMEM of 256 bytes at 0x00030000"},
        {"a description that is no description", notXml, "", LxResultCode::GENICAM_XML_ERROR,
         "at '" + notXml + "' does not load"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GvcpPeer peer;
        Prepare(peer, c.first, c.second);
        LxGevDevice device;
        const LxResult result = device.Open("127.0.0.1", LxGevAccess::Control, Options(peer));
        EXPECT_EQ(result.GetCode(), c.code) << result.GetDescription().GetAscii();
        if (result.IsOK()) {
            EXPECT_EQ(device.GetXMLLocation(), c.text.c_str());
            continue;
        }
        EXPECT_NE(result.GetDescription().str().find(c.text), std::string::npos)
            << result.GetDescription().GetAscii();
        // Nothing stays open, and the device is free again.
        EXPECT_FALSE(device.IsOpen());
        EXPECT_FALSE(device.GetPort()->IsOpen());
        EXPECT_EQ(peer.Register(GvcpPeer::kPrivilege), 0u);
    }
}

// Reads of the description's memory that reached the device.
size_t DescriptionReads(const GvcpPeer& peer) {
    size_t reads = 0;
    for (const GvcpPeer::Command& command : peer.Received())
        reads += command.message == 0x0084 && GevTest::Get32(command.payload.data()) >= kXmlAddress &&
                 GevTest::Get32(command.payload.data()) < kXmlAddress + sizeof kDescription;
    return reads;
}

std::string Sha1(const void* data, size_t size) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, size, static_cast<const uint8_t*>(data));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    std::string text;
    for (uint8_t byte : digest) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        text += hex;
    }
    return text;
}

// A description whose location gives its hash comes from the device once, in one READMEM where
// the device takes one that large, and from the cache after: the one the device road is given, or
// the environment's.
TEST(GevDeviceRoad, TheDescriptionIsFetchedOnce) {
    LxTest::TempFolder folder;
    const std::string location =
        Local(kXmlAddress, sizeof kDescription - 1) + "?SHA1=" + Sha1(kDescription, sizeof kDescription - 1);
    const struct {
        const char* name;
        bool given;  // the folder through the device road, else through LXGENICAM_XML_CACHE_DIR
    } cases[] = {{"the cache given", true}, {"the environment's cache", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cache = folder.Path(c.name);
        if (!c.given)
            ::setenv("LXGENICAM_XML_CACHE_DIR", cache.c_str(), 1);
        for (int open = 0; open < 2; ++open) {
            GvcpPeer peer;
            peer.SetMemoryBlockLimit(0xFFF8);
            Prepare(peer, location, "");
            LxGevDevice device;
            if (c.given)
                device.SetDescriptionCache({LxGenICamLib::DescriptionCacheSettings::Use::Hashed, cache});
            const LxResult opened = device.Open("127.0.0.1", LxGevAccess::Control, Options(peer));
            ASSERT_TRUE(opened.IsOK()) << opened.GetDescription().GetAscii();
            int64_t width = 0;
            EXPECT_TRUE(device.GetParameters()->GetIntegerValue("Width", width).IsOK());
            EXPECT_EQ(width, 320);
            EXPECT_EQ(DescriptionReads(peer), open == 0 ? 1u : 0u);
        }
        ::unsetenv("LXGENICAM_XML_CACHE_DIR");
        const std::string entry = "sha1-" + Sha1(kDescription, sizeof kDescription - 1);
        EXPECT_EQ(::access((cache + "/" + entry).c_str(), R_OK), 0);
        ::unlink((cache + "/" + entry).c_str());
        ::rmdir(cache.c_str());
    }
}

}  // namespace
