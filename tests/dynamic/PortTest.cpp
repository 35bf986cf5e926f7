// The port of a software device: which register serves an access, and the messages of failures.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "DynamicTestSupport.h"

using namespace LxGenICamLib;
using WdUtilsLib::Device::RegisterMap;

namespace {

// A register whose answers the test decides; it remembers its last access.
class ScriptedRegister : public WdUtilsLib::Device::IRegisterFloating {
public:
    ScriptedRegister(uint32_t address, uint64_t length, bool readable, bool writable)
        : m_address(address), m_length(length), m_readable(readable), m_writable(writable) {}

    std::string GetName() const override { return "Scripted"; }
    uint32_t GetAddress() const override { return m_address; }
    uint64_t GetLength() const override { return m_length; }
    bool IsReadable() const override { return m_readable; }
    bool IsWritable() const override { return m_writable; }
    std::string GetAccessString() const override { return "RW"; }
    void SetAddress(uint32_t address) override { m_address = address; }
    QoUtilsLib::Result Read(void* buffer, uint32_t length, uint32_t offset) override {
        Remember(length, offset);
        std::memset(buffer, 0x5A, length);
        return answer();
    }
    QoUtilsLib::Result Write(const void*, uint32_t length, uint32_t offset) override {
        Remember(length, offset);
        return answer();
    }

    std::function<QoUtilsLib::Result()> answer = [] { return QoUtilsLib::Result(); };
    int calls = 0;
    uint32_t lastLength = 0, lastOffset = 0;

private:
    void Remember(uint32_t length, uint32_t offset) {
        ++calls;
        lastLength = length;
        lastOffset = offset;
    }
    uint32_t m_address;
    uint64_t m_length;
    bool m_readable, m_writable;
};

// The description of what the port threw, or "" when it did not throw.
std::string Thrown(const std::function<void()>& access, std::string* file = nullptr) {
    try {
        access();
    } catch (const GenICam::RuntimeException& e) {
        if (file)
            *file = e.GetSourceFileName();
        return e.GetDescription();
    }
    return std::string();
}

TEST(DynamicPort, ServesAnAccessFromTheRegisterThatStartsAtItsAddress) {
    RegisterMap map;
    auto* reg = new ScriptedRegister(0x1A0, 8, true, true);
    ASSERT_TRUE(map.AddFixed(reg).IsOK());
    DynamicPort port(&map);
    EXPECT_EQ(GenApi::RW, port.GetAccessMode());
    uint8_t buffer[8] = {};
    port.Read(buffer, 0x1A0, 4);
    EXPECT_EQ(4u, reg->lastLength);
    EXPECT_EQ(0u, reg->lastOffset);
    EXPECT_EQ(0x5A, buffer[3]);
    EXPECT_EQ(0, buffer[4]);
    port.Write(buffer, 0x1A0, 8);
    EXPECT_EQ(8u, reg->lastLength);
    EXPECT_EQ(2, reg->calls);
}

TEST(DynamicPort, RefusesAccessesNoRegisterCanServeWithTheirMessages) {
    struct Row {
        const char* name;
        bool write;
        int64_t address;
        int64_t length;
        std::function<QoUtilsLib::Result()> answer;
        const char* message;
    };
    auto ok = [] { return QoUtilsLib::Result(); };
    const Row rows[] = {
        {"no register", false, 0x1A4, 4, ok, "Register at 0x1a4 does not exist, cannot read"},
        {"no register", true, 0x1A4, 4, ok, "Register at 0x1a4 does not exist, cannot write"},
        {"an alias above 32 bits", false, 0x1000001A0, 4, ok,
         "Register at 0x1000001a0 does not exist, cannot read"},
        {"write-only", false, 0x10, 4, ok, "Register at 0x10 with length 4 is not readable"},
        {"read-only", true, 0x1A0, 4, ok, "Register at 0x1a0 with length 4 is not writable"},
        {"too long", false, 0x1A0, 16, ok, "Attempt to read beyond 0x1a0 with length 16"},
        {"too long", true, 0x10, 9, ok, "Attempt to write beyond 0x10 with length 9"},
        {"negative length", false, 0x1A0, -1, ok, "Attempt to read beyond 0x1a0 with length -1"},
        {"the register fails", false, 0x1A0, 4, [] { return QoUtilsLib::Result(16); },
         "Register read error at 0x1a0 with length 4"},
        {"the register fails and says why", true, 0x10, 4, [] { return QoUtilsLib::Result(16, "busy"); },
         "Register write error at 0x10 with length 4: busy"},
        {"the register throws", false, 0x1A0, 8,
         []() -> QoUtilsLib::Result { throw std::runtime_error("unplugged"); },
         "Register read error at 0x1a0 with length 8: unplugged"},
    };
    for (const Row& row : rows) {
        RegisterMap map;
        auto* readOnly = new ScriptedRegister(0x1A0, 8, true, false);
        auto* writeOnly = new ScriptedRegister(0x10, 8, false, true);
        readOnly->answer = writeOnly->answer = row.answer;
        ASSERT_TRUE(map.AddFixed(readOnly).IsOK());
        ASSERT_TRUE(map.AddFixed(writeOnly).IsOK());
        DynamicPort port(&map);
        uint8_t buffer[16] = {};
        std::string file;
        const std::string thrown = Thrown(
            [&] {
                if (row.write)
                    port.Write(buffer, row.address, row.length);
                else
                    port.Read(buffer, row.address, row.length);
            },
            &file);
        EXPECT_EQ(std::string(row.message) + " : RuntimeException thrown", thrown) << row.name;
        EXPECT_EQ("Libraries/LxGenICam/DynamicPort", file);
    }
}

}  // namespace
