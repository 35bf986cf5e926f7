#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WdUtilsLib/EnumEntry.h"
#include "WdUtilsLib/IErrorHandler.h"
#include "WdUtilsLib/MemoryRegister.h"
#include "WdUtilsLib/Operations.h"
#include "WdUtilsLib/RegisterMap.h"
#include "WdUtilsLib/RegisterValue.h"

using namespace WdUtilsLib::Device;
using QoUtilsLib::Result;

namespace {

struct Errors : IErrorHandler {
    void OnError(const IRegisterInfo& reg, const Result& error) override {
        seen.push_back(reg.GetName() + ": " + (error.GetMessage() ? error.GetMessage() : ""));
    }
    std::vector<std::string> seen;
};

uint32_t ReadU32(IRegister& reg, Result* result = nullptr) {
    uint32_t value = 0;
    Result r = reg.Read(&value, 4, 0);
    if (result)
        *result = r;
    return value;
}

Result WriteU32(IRegister& reg, uint32_t value) {
    return reg.Write(&value, 4, 0);
}

TEST(MemoryRegister, ReadsAndWritesItsBytesWithinItsLengthAndAccess) {
    MemoryRegister reg("R", 8);
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(reg.Write(bytes, 3, 5).IsOK());
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 0, 0, 0, 1, 2, 3}), reg.GetBytes());
    uint8_t back[2] = {};
    ASSERT_TRUE(reg.Read(back, 2, 6).IsOK());
    EXPECT_EQ(2, back[0]);
    EXPECT_EQ("RW", reg.GetAccessString());

    struct Row {
        uint32_t length, offset;
    };
    for (Row row : {Row{9, 0}, Row{1, 8}, Row{4, 5}, Row{1, 0xFFFFFFFF}}) {
        uint8_t buffer[16] = {};
        EXPECT_FALSE(reg.Read(buffer, row.length, row.offset).IsOK()) << row.length << "@" << row.offset;
        EXPECT_FALSE(reg.Write(buffer, row.length, row.offset).IsOK()) << row.length << "@" << row.offset;
    }
    EXPECT_EQ(1, reg.GetBytes()[5]);  // refused writes changed nothing

    const struct {
        bool readable, writable;
        const char* access;
    } modes[] = {{true, false, "RO"}, {false, true, "WO"}, {false, false, "RO"}};
    for (const auto& mode : modes) {
        reg.SetAccess(mode.readable, mode.writable);
        EXPECT_EQ(mode.access, reg.GetAccessString());
        uint8_t buffer[1] = {};
        EXPECT_EQ(mode.readable, reg.Read(buffer, 1, 0).IsOK());
        EXPECT_EQ(mode.writable, reg.Write(buffer, 1, 0).IsOK());
    }
}

TEST(MemoryRegister, OperationsComputeCheckAndActInTheirOrder) {
    RegisterMap map;
    auto* width = new MemoryRegister("Width", 4);
    auto* height = new MemoryRegister("Height", 4);
    auto* payload = new MemoryRegister("PayloadSize", 4);
    auto* reset = new MemoryRegister("DeviceReset", 4);
    for (MemoryRegister* reg : {width, height, payload, reset})
        ASSERT_TRUE(map.AddDynamic(reg).IsOK());
    std::vector<std::string> order;

    payload->AddOperationA(
        Compute([](OperationContext& c) { return c.GetInteger("Width") * c.GetInteger("Height"); }));
    width->AddOperationA(OnWrite([&order](OperationContext& c) {
        order.push_back("check " + std::to_string(c.GetInteger()));
        return c.GetInteger() % 2 ? OperationContext::Refuse("Width must be even") : Result();
    }));
    width->AddOperationB(OnWrite(
        [&order](OperationContext& c) { order.push_back("stored " + std::to_string(c.GetInteger())); }));
    width->AddOperationB(OnRead([&order](OperationContext&) { order.push_back("read"); }));
    reset->AddOperationB(OnWrite([](OperationContext& c) {
        c.SetInteger("Width", 640);
        c.SetInteger("Height", 480);
        c.SetInteger(0);  // done at once
    }));

    ASSERT_TRUE(WriteU32(*height, 3).IsOK());
    ASSERT_TRUE(WriteU32(*width, 10).IsOK());
    EXPECT_EQ(30u, ReadU32(*payload));
    Result refused = WriteU32(*width, 7);
    EXPECT_FALSE(refused.IsOK());
    EXPECT_STREQ("Width must be even", refused.GetMessage());
    EXPECT_EQ(10u, ReadU32(*width));
    EXPECT_EQ((std::vector<std::string>{"check 10", "stored 10", "check 7", "read"}), order);

    ASSERT_TRUE(WriteU32(*reset, 1).IsOK());
    EXPECT_EQ(0u, reset->GetInteger());
    EXPECT_EQ(640u * 480u, ReadU32(*payload));
}

TEST(MemoryRegister, AFailingOrThrowingOperationRefusesTheAccessAndLeavesTheRegisterAsItWas) {
    struct Row {
        const char* name;
        std::function<Result(OperationContext&)> operation;
        const char* message;  // the start of the refusal's text
    };
    const Row rows[] = {
        {"refusal", [](OperationContext&) { return OperationContext::Refuse("no"); }, "no"},
        {"standard exception", [](OperationContext&) -> Result { throw std::runtime_error("disk on fire"); },
         "Operation of register R failed: disk on fire"},
        {"anything thrown", [](OperationContext&) -> Result { throw 42; },
         "Operation of register R failed with an unknown exception"},
        {"missing neighbour",
         [](OperationContext& c) { return Result(static_cast<int32_t>(c.GetInteger("Nope"))); },
         "Operation of register R failed: No memory register Nope"},
        {"too long a text",
         [](OperationContext& c) {
             c.SetString("much too long");
             return Result();
         },
         "Operation of register R failed: A text of 13 bytes"},
    };
    for (const Row& row : rows) {
        for (bool after : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (after ? " after" : " before"));
            Errors errors;
            MemoryRegister reg("R", 4, &errors);
            reg.SetInteger(5);
            if (after)
                reg.AddOperationB(Operation(row.operation));
            else
                reg.AddOperationA(Operation(row.operation));
            Result written = WriteU32(reg, 9);
            EXPECT_FALSE(written.IsOK());
            ASSERT_NE(nullptr, written.GetMessage());
            EXPECT_EQ(0, std::strncmp(row.message, written.GetMessage(), std::strlen(row.message)))
                << written.GetMessage();
            EXPECT_EQ(5u, reg.GetInteger());
            Result read;
            ReadU32(reg, &read);
            EXPECT_FALSE(read.IsOK());
            ASSERT_EQ(2u, errors.seen.size());
            EXPECT_EQ(std::string("R: ") + written.GetMessage(), errors.seen[0]);
        }
    }
}

TEST(MemoryRegister, EntryOperationsRunWhenAWriteSelectsTheirEntry) {
    MemoryRegister mode("Mode", 4);
    std::vector<std::string> ran;
    for (uint32_t value : {0u, 1u, 2u}) {
        auto* entry = new EnumEntry;
        entry->Value = value;
        mode.AddEntry(entry);
        entry->Strings.push_back("Entry" + std::to_string(value));
        entry->Operations.push_back(
            Operation([&ran, entry](OperationContext&) { ran.push_back(entry->Strings.front()); }));
    }
    mode.AddOperation(OnWrite([](OperationContext& c) {
        return c.GetInteger() > 2 ? OperationContext::Refuse("no such mode") : Result();
    }));
    ASSERT_EQ(3u, mode.GetEntryCount());
    EXPECT_TRUE(WriteU32(mode, 2).IsOK());
    EXPECT_TRUE(WriteU32(mode, 0).IsOK());
    EXPECT_FALSE(WriteU32(mode, 3).IsOK());
    ReadU32(mode);
    EXPECT_EQ((std::vector<std::string>{"Entry2", "Entry0"}), ran);
}

TEST(MemoryRegister, RegistersOfOneDeviceChangeTogetherUnderOneLock) {
    // Each write to a trigger register adds its value to a shared total in its operation; threads
    // writing at once must lose no addition, and lookups by name meanwhile see every register.
    RegisterMap map;
    auto lock = std::make_shared<std::recursive_mutex>();
    auto* total = new MemoryRegister("Total", 8, nullptr, lock);
    ASSERT_TRUE(map.AddDynamic(total).IsOK());
    const int kThreads = 4;
    const int kWrites = 500;
    std::vector<MemoryRegister*> triggers;
    for (int t = 0; t < kThreads; ++t) {
        auto* trigger = new MemoryRegister("Trigger" + std::to_string(t), 4, nullptr, lock);
        trigger->AddOperationB(OnWrite(
            [](OperationContext& c) { c.SetInteger("Total", c.GetInteger("Total") + c.GetInteger()); }));
        ASSERT_TRUE(map.AddDynamic(trigger).IsOK());
        triggers.push_back(trigger);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                EXPECT_TRUE(WriteU32(*triggers[t], 1).IsOK());
                EXPECT_EQ(triggers[(t + 1) % kThreads],
                          map.GetByName("Trigger" + std::to_string((t + 1) % kThreads)));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(static_cast<uint64_t>(kThreads * kWrites), total->GetInteger());
}

TEST(RegisterValue, NumbersAndTextsInTheRegistersBytes) {
    struct Row {
        std::vector<uint8_t> bytes;
        bool bigEndian;
        uint64_t unsignedValue;
        int64_t signedValue;
    };
    const Row rows[] = {
        {{0x34, 0x12}, false, 0x1234, 0x1234},
        {{0x12, 0x34}, true, 0x1234, 0x1234},
        {{0xFF, 0xFF, 0xFF, 0xFF}, false, 0xFFFFFFFF, -1},
        {{0x80, 0, 0, 0}, true, 0x80000000, -2147483648LL},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 0x0807060504030201, 0x0807060504030201},
        {{}, false, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.unsignedValue, RegisterValue::GetInteger(row.bytes, row.bigEndian));
        EXPECT_EQ(row.signedValue, RegisterValue::GetSignedInteger(row.bytes, row.bigEndian));
        std::vector<uint8_t> written(row.bytes.size(), 0xAA);
        RegisterValue::SetInteger(written, row.unsignedValue, row.bigEndian);
        if (row.bytes.size() <= 8) {
            EXPECT_EQ(row.bytes, written);
        }
    }
    for (size_t size : {size_t(4), size_t(8)}) {
        for (bool bigEndian : {false, true}) {
            std::vector<uint8_t> bytes(size);
            RegisterValue::SetFloat(bytes, 1.5, bigEndian);
            EXPECT_EQ(1.5, RegisterValue::GetFloat(bytes, bigEndian));
        }
    }
    std::vector<uint8_t> three(3);
    EXPECT_THROW(RegisterValue::SetFloat(three, 1.0, false), std::invalid_argument);
    RegisterValue::SetString(three, "ab");
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 0}), three);
    EXPECT_EQ("ab", RegisterValue::GetString(three));
    RegisterValue::SetString(three, "abc");
    EXPECT_EQ("abc", RegisterValue::GetString(three));  // a full register needs no end byte
    EXPECT_THROW(RegisterValue::SetString(three, "abcd"), std::invalid_argument);
}

}  // namespace
