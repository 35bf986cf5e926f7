#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WdUtilsLib/MemoryRegister.h"
#include "WdUtilsLib/RegisterMap.h"

using namespace WdUtilsLib::Device;

namespace {

// A memory register that counts its destructions.
class CountedRegister : public MemoryRegister {
public:
    CountedRegister(const std::string& name, uint32_t address, uint32_t length, int* deaths)
        : MemoryRegister(name, length), m_deaths(deaths) {
        SetAddress(address);
    }
    ~CountedRegister() override { ++*m_deaths; }

private:
    int* m_deaths;
};

MemoryRegister* At(const std::string& name, uint32_t address, uint32_t length) {
    auto* reg = new MemoryRegister(name, length);
    reg->SetAddress(address);
    return reg;
}

TEST(RegisterMap, FixedRegistersAreRefusedWhereTheyWouldOverlapOrRunOutOfAddresses) {
    struct Row {
        uint32_t address;
        uint32_t length;
        bool taken;
    };
    // Against a register at 0x100..0x107.
    const Row rows[] = {
        {0x0F8, 8, true},        // ends right before it
        {0x108, 4, true},        // starts right after it
        {0x0FC, 8, false},       // reaches into its first bytes
        {0x104, 2, false},       // inside it
        {0x100, 0, false},       // no bytes, but its address is taken
        {0x0F0, 0x20, false},    // covers it
        {0xFFFFFFFC, 4, true},   // the last four addresses
        {0xFFFFFFFC, 8, false},  // past the end
    };
    for (const Row& row : rows) {
        RegisterMap map;
        ASSERT_TRUE(map.AddFixed(At("Base", 0x100, 8)).IsOK());
        std::unique_ptr<MemoryRegister> reg(At("R", row.address, row.length));
        QoUtilsLib::Result result = map.AddFixed(reg.get());
        EXPECT_EQ(row.taken, result.IsOK()) << std::hex << row.address << " " << row.length;
        if (result.IsOK()) {
            EXPECT_EQ(reg.get(), map.GetByAddress(row.address));
            reg.release();
        } else {
            EXPECT_NE(nullptr, result.GetMessage());
            EXPECT_EQ(1u, map.GetCount());
        }
    }
    RegisterMap map;
    EXPECT_FALSE(map.AddFixed(nullptr).IsOK());
    EXPECT_FALSE(map.AddDynamic(nullptr).IsOK());
}

TEST(RegisterMap, DynamicRegistersGetFreeAlignedAddressesAroundFixedOnes) {
    RegisterMap map(0x1000);
    ASSERT_TRUE(map.AddFixed(At("Fixed", 0x1008, 4)).IsOK());
    std::vector<std::pair<uint32_t, uint32_t>> placed;  // address, length
    for (uint32_t length : {3u, 4u, 8u, 1u, 0u, 16u}) {
        auto* reg = new MemoryRegister("D" + std::to_string(length), length);
        ASSERT_TRUE(map.AddDynamic(reg).IsOK());
        EXPECT_EQ(0u, reg->GetAddress() % RegisterMap::kAlignment);
        EXPECT_GE(reg->GetAddress(), 0x1000u);
        EXPECT_EQ(reg, map.GetByAddress(reg->GetAddress()));
        placed.push_back({reg->GetAddress(), length ? length : 1});
    }
    placed.push_back({0x1008, 4});
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j)
            EXPECT_TRUE(placed[i].first + placed[i].second <= placed[j].first ||
                        placed[j].first + placed[j].second <= placed[i].first)
                << i << " and " << j << " overlap";
    EXPECT_EQ(7u, map.GetCount());

    RegisterMap full(0xFFFFFFF8);
    EXPECT_TRUE(full.AddDynamic(new MemoryRegister("Last", 8)).IsOK());
    std::unique_ptr<MemoryRegister> tooMany(new MemoryRegister("More", 4));
    EXPECT_FALSE(full.AddDynamic(tooMany.get()).IsOK());
}

TEST(RegisterMap, LooksRegistersUpByStartAddressInsideAddressIndexAndName) {
    RegisterMap map;
    MemoryRegister* width = At("Width", 0x20, 8);
    MemoryRegister* height = At("Height", 0x10, 4);
    ASSERT_TRUE(map.AddFixed(width).IsOK());
    ASSERT_TRUE(map.AddFixed(height).IsOK());

    EXPECT_EQ(width, map.GetByAddress(0x20));
    EXPECT_EQ(nullptr, map.GetByAddress(0x24));  // inside, but not where it starts
    struct Row {
        uint32_t address;
        IRegister* reg;
        uint32_t offset;
    };
    const Row rows[] = {{0x20, width, 0},  {0x27, width, 7},   {0x28, nullptr, 0},
                        {0x13, height, 3}, {0x0F, nullptr, 0}, {0x14, nullptr, 0}};
    for (const Row& row : rows) {
        uint32_t offset = 99;
        EXPECT_EQ(row.reg, map.GetByAddress(row.address, offset)) << std::hex << row.address;
        if (row.reg) {
            EXPECT_EQ(row.offset, offset);
        }
    }
    EXPECT_EQ(width, map.GetByIndex(0));  // the order they were taken, not their addresses
    EXPECT_EQ(height, map.GetByIndex(1));
    EXPECT_EQ(nullptr, map.GetByIndex(2));
    EXPECT_EQ(height, map.GetByName("Height"));
    EXPECT_EQ(nullptr, map.GetByName("Gain"));
    EXPECT_EQ(&map, static_cast<IRegisterMap*>(height->GetRegisterMap()));
}

TEST(RegisterMap, OwnsTheRegistersItTookButNotTheOnesItRefused) {
    int deaths = 0;
    std::unique_ptr<CountedRegister> refused(new CountedRegister("Twin", 0x10, 4, &deaths));
    {
        RegisterMap map;
        ASSERT_TRUE(map.AddFixed(new CountedRegister("A", 0x10, 4, &deaths)).IsOK());
        ASSERT_TRUE(map.AddDynamic(new CountedRegister("B", 0, 4, &deaths)).IsOK());
        ASSERT_FALSE(map.AddFixed(refused.get()).IsOK());
        EXPECT_EQ(0, deaths);
    }
    EXPECT_EQ(2, deaths);
    refused.reset();
    EXPECT_EQ(3, deaths);
}

}  // namespace
