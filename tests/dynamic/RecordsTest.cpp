// The info records: text setters, default limits and what each record owns.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "DynamicTestSupport.h"

using namespace LxGenICamLib;
using dynamic_test::CountedOperation;
using dynamic_test::Named;
using dynamic_test::WithEntries;

namespace {

TEST(ParameterInfo, TextSettersReadOnlyTheStartOfTheirText) {
    enum Setter { Visibility, Streamable, Cache };
    const struct {
        Setter setter;
        const char* text;
        bool accepted;
        uint32_t value;  // the field afterwards, from Visibility 1, Streamable true, Cache 1
    } rows[] = {
        {Visibility, "", true, 1},
        {Visibility, "guru", true, 2},
        {Visibility, "Beg", true, 0},
        {Visibility, "invisible", true, 3},
        {Visibility, "E", true, 1},
        {Visibility, "Hidden", false, 1},
        {Streamable, "", true, 1},
        {Streamable, "yes", true, 1},
        {Streamable, "No", true, 0},
        {Streamable, "false", true, 0},
        {Streamable, "1", false, 1},
        {Streamable, "T", true, 1},
        {Cache, "", true, 1},
        {Cache, "WriteThrough", true, 0},
        {Cache, "WRITETHRU", true, 0},
        {Cache, "writeAround", true, 1},
        {Cache, "NoCache", true, 2},
        {Cache, "no", true, 2},
        {Cache, "Write-Through", false, 1},
        {Cache, "Cached", false, 1},
        {Cache, "write", false, 1},
    };
    for (const auto& row : rows) {
        ParameterInfo info;
        info.Visibility = 1;
        info.Streamable = true;
        info.Cache = 1;
        bool accepted = false;
        uint32_t value = 0;
        switch (row.setter) {
            case Visibility:
                accepted = info.SetVisibility(row.text);
                value = info.Visibility;
                break;
            case Streamable:
                accepted = info.SetStreamable(row.text);
                value = info.Streamable;
                break;
            case Cache:
                accepted = info.SetCache(row.text);
                value = info.Cache;
                break;
        }
        EXPECT_EQ(row.accepted, accepted) << row.setter << " '" << row.text << "'";
        EXPECT_EQ(row.value, value) << row.setter << " '" << row.text << "'";
    }
}

TEST(ParameterInfo, DefaultLimitsStateNoLimit) {
    EXPECT_EQ(std::numeric_limits<int64_t>::min(), IntegerInfo::sDefaultMinimum);
    EXPECT_EQ(std::numeric_limits<int64_t>::max(), IntegerInfo::sDefaultMaximum);
    EXPECT_EQ(0.0, FloatInfo::sDefaultMinimum);
    EXPECT_EQ(0.0, FloatInfo::sDefaultMaximum);
    IntegerInfo integer;
    EXPECT_EQ(IntegerInfo::sDefaultMinimum, integer.Min);
    EXPECT_EQ(IntegerInfo::sDefaultMaximum, integer.Max);
    const GenICamVersion version;
    EXPECT_EQ("Vantrel Technologies Inc.", version.VendorName);
    EXPECT_EQ("Model", version.ModelName);
}

TEST(ParameterInfo, RecordsDestroyWhatTheyOwnThroughTheBase) {
    int deaths = 0;
    ParameterInfo* records[4];
    auto* integer = new IntegerInfo;
    integer->OperationsA.push_back(new CountedOperation(&deaths));
    integer->OperationsB.push_back(new CountedOperation(&deaths));
    records[0] = integer;
    auto* command = new CommandInfo;
    command->Operations.push_back(new CountedOperation(&deaths));
    records[1] = command;
    auto* enumeration = WithEntries(new EnumInfo, {"A", "B"});
    enumeration->Operations.push_back(new CountedOperation(&deaths));
    for (EnumEntryInfo* entry : enumeration->Entries)
        entry->Operations.push_back(new CountedOperation(&deaths));
    records[2] = enumeration;
    auto* boolean = WithEntries(new BooleanInfo, {"True", "False"});
    boolean->Entries.front()->Operations.push_back(new CountedOperation(&deaths));
    records[3] = boolean;
    for (ParameterInfo* record : records)
        delete record;
    EXPECT_EQ(2 + 1 + 3 + 1, deaths);
}

// A register that keeps nothing it is not given: without IOpsBuilder it takes no operations.
class BareRegister : public WdUtilsLib::Device::IRegisterFloating {
public:
    std::string GetName() const override { return "Bare"; }
    uint32_t GetAddress() const override { return m_address; }
    uint64_t GetLength() const override { return 4; }
    bool IsReadable() const override { return true; }
    bool IsWritable() const override { return true; }
    std::string GetAccessString() const override { return "RW"; }
    QoUtilsLib::Result Read(void*, uint32_t, uint32_t) override { return QoUtilsLib::Result(); }
    QoUtilsLib::Result Write(const void*, uint32_t, uint32_t) override { return QoUtilsLib::Result(); }
    void SetAddress(uint32_t address) override { m_address = address; }

private:
    uint32_t m_address = 0;
};

struct BareRegisters : INodeMapRegisterFactory {
    WdUtilsLib::Device::IRegister* CreateRegister(uint32_t, const std::string&,
                                                  WdUtilsLib::Device::IErrorHandler*) override {
        return new BareRegister;
    }
    WdUtilsLib::Device::IRegister* CreateEnumRegister(uint32_t, const std::string&,
                                                      WdUtilsLib::Device::IErrorHandler*) override {
        return new BareRegister;
    }
};

TEST(ParameterInfo, OperationsHandedToARegisterLiveWithItAndOthersDieWithTheirRecord) {
    struct Row {
        const char* name;
        INodeMapRegisterFactory* registers;
        int deathsAfterAdding;  // of the three operations of each of the two records
    };
    MemoryRegisterFactory memory;
    BareRegisters bare;
    const Row rows[] = {{"memory registers take them", &memory, 0},
                        {"registers without builders", &bare, 6},
                        {"no register factory", nullptr, 6}};
    for (const Row& row : rows) {
        int deaths = 0;
        {
            DynamicFactory factory(row.registers, nullptr, nullptr);
            auto* integer = Named<IntegerInfo>("Width");
            integer->OperationsA.push_back(new CountedOperation(&deaths));
            integer->OperationsA.push_back(new CountedOperation(&deaths));
            integer->OperationsB.push_back(new CountedOperation(&deaths));
            factory.AddInteger(integer);
            auto* mode = WithEntries(Named<EnumInfo>("Mode"), {"A", "B"});
            mode->Operations.push_back(new CountedOperation(&deaths));
            for (EnumEntryInfo* entry : mode->Entries)
                entry->Operations.push_back(new CountedOperation(&deaths));
            factory.AddEnum(mode);
            EXPECT_EQ(row.deathsAfterAdding, deaths) << row.name;
        }
        EXPECT_EQ(6, deaths) << row.name;  // the factory's register map took the registers with it
    }
}

}  // namespace
