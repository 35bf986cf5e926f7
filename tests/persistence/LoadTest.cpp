// Restoring: record names and their selector groups, what is written in which order, and how
// records that cannot be restored are reported.
#include "PersistenceTestSupport.h"

using LxGenICamLib::MemoryInputStream;
using LxGenICamLib::Persistence;
using LxGenICamLib::PersistenceRecord;
using LxTest::Category;
using LxTest::Device;
using LxTest::IntReg;
using LxTest::Journal;
using Records = std::vector<PersistenceRecord>;
using Strings = std::vector<std::string>;

namespace {

TEST(RecordNames, FeatureNameAndSelectorGroups) {
    struct Row {
        std::string name;
        std::string feature;
        std::vector<std::pair<std::string, std::string>> selectors;
        int32_t code;
    };
    const std::string mega(1 << 20, 'x');
    const Row rows[] = {
        {"Gain", "Gain", {}, 0},
        {"", "", {}, 0},
        {"Gain[GainSelector:Red]", "Gain", {{"GainSelector", "Red"}}, 0},
        {"Gain[A:1][B:2]", "Gain", {{"A", "1"}, {"B", "2"}}, 0},
        {"[A:1]", "", {{"A", "1"}}, 0},
        {"Gain[A:1:2:]", "Gain", {{"A", "12"}}, 0},
        {"Gain[A]", "Gain", {{"A", ""}}, 0},
        {"Gain[:v]", "Gain", {{"", "v"}}, 0},
        {"Gain[]A:1]", "Gain", {{"]A", "1"}}, 0},
        {"Gain[[A:1]", "Gain", {{"[A", "1"}}, 0},
        {"Gain[A:1]]", "Gain", {{"A", "1"}}, 0},
        {"Gain x[A:1] y[B:2]", "Gain x", {{"A", "1"}, {"B", "2"}}, 0},
        {"Gain[A:1", "Gain", {}, 0},
        {"Gain[A:1][B:2", "Gain", {{"A", "1"}}, LxResultCode::INVALID_PARAMETER},
        {"Gain[A:1]x", "Gain", {{"A", "1"}}, LxResultCode::INVALID_PARAMETER},
        {"Gain[A:" + mega + "]", "Gain", {{"A", mega}}, 0},
        {"Gain" + std::string(1 << 20, '['), "Gain", {}, 0},
        {"Gain[A:1]" + std::string(1 << 20, ']'), "Gain", {{"A", "1"}}, 0},
        {"Gain[A:1]" + std::string(1 << 20, '['), "Gain", {{"A", "1"}}, LxResultCode::INVALID_PARAMETER},
    };
    LxTest::OpenPersistence persistence(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.substr(0, 40));
        std::string feature = "stale";
        EXPECT_TRUE(persistence.GetFeatureName(row.name, feature).IsOK());
        EXPECT_EQ(feature, row.feature);
        std::list<Persistence::SelectorInfo> selectors = {{"stale", "stale"}};
        EXPECT_EQ(persistence.GetSelectors(row.name, selectors).GetCode(), row.code);
        std::vector<std::pair<std::string, std::string>> parsed;
        for (const auto& selector : selectors)
            parsed.emplace_back(selector.name, selector.value);
        EXPECT_EQ(parsed, row.selectors);
    }
}

TEST(RecordNames, AMalformedNameIsLoggedWithItsCode) {
    LxTest::LogCapture log;
    LxTest::OpenPersistence persistence(nullptr);
    std::list<Persistence::SelectorInfo> selectors;
    const QoUtilsLib::Result result = persistence.GetSelectors("Gain[A:1]x", selectors);
    EXPECT_EQ(result.GetCode(), LxResultCode::INVALID_PARAMETER);
    const auto logged = log.Find("Error parsing feature name for selectors");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, QoUtilsLib::LOG_ERROR);
    EXPECT_EQ(logged[0].function, "LxGenICamLib::Persistence::GetSelectors");
    EXPECT_EQ(logged[0].file, "Libraries/LxGenICam/Persistence");
}

// Level is kept per (Mode, Channel); both selectors and Level count their writes.
std::string SelectedBody() {
    return Category("Root", {"Mode", "Channel", "Level", "Width", "ReadOnly", "Pixel", "PayloadSize"}) +
           IntReg("ModeReg", 0x100, "RW", "", false) +
           "<Enumeration Name=\"Mode\"><Streamable>Yes</Streamable><pSelected>Level</pSelected>"
           "<EnumEntry Name=\"Slow\"><Value>0</Value></EnumEntry><EnumEntry "
           "Name=\"Fast\"><Value>1</Value></EnumEntry>"
           "<pValue>ModeReg</pValue></Enumeration>\n" +
           IntReg("ChannelReg", 0x104, "RW", "", false) +
           "<Integer Name=\"Channel\"><Streamable>Yes</Streamable><pSelected>Level</pSelected>"
           "<pValue>ChannelReg</pValue><Min>0</Min><Max>3</Max></Integer>\n" +
           "<IntSwissKnife Name=\"LevelIndex\"><pVariable Name=\"M\">Mode</pVariable>"
           "<pVariable Name=\"C\">Channel</pVariable><Formula>M*4+C</Formula></IntSwissKnife>\n" +
           IntReg("Level", 0x200, "RW", "<pIndex Offset=\"4\">LevelIndex</pIndex>") + IntReg("Width", 0x300) +
           IntReg("ReadOnly", 0x304, "RO") + IntReg("PayloadSize", 0x308) +
           "<Enumeration Name=\"Pixel\"><Streamable>Yes</Streamable>"
           "<EnumEntry Name=\"Mono8\"><Value>0</Value></EnumEntry><pValue>PixelReg</pValue></Enumeration>\n" +
           IntReg("PixelReg", 0x30C, "RW", "", false);
}

// Loads the records into the device; the journal holds every write to a register of interest.
struct Restore {
    explicit Restore(Device& device, Records records, std::list<std::string>* errors = nullptr) {
        device.port.onWrite = [&](int64_t address, const void* buffer, int64_t) {
            const char* name = address == 0x100 ? "Mode" : address == 0x104 ? "Channel" : nullptr;
            if (address >= 0x200 && address < 0x220)
                name = "Level";
            if (address == 0x300)
                name = "Width";
            if (address == 0x308)
                name = "PayloadSize";
            if (name)
                writes.push_back(std::string(name) + "=" +
                                 std::to_string(*static_cast<const uint32_t*>(buffer)));
        };
        Persistence persistence(device.Map());
        persistence.SetErrorList(errors);
        MemoryInputStream stream(std::move(records));
        result = persistence.Load(&stream);
        device.port.onWrite = nullptr;
    }
    Strings writes;
    QoUtilsLib::Result result;
};

TEST(Load, SelectorsAreSetInGroupOrderAndOnlyWhenTheyDiffer) {
    struct Row {
        const char* what;
        Records records;
        Strings writes;
    };
    const Row rows[] = {
        {"no groups: the feature only", {{"Level", "5"}}, {"Level=5"}},
        {"two groups, both differ",
         {{"Level[Mode:Fast][Channel:2]", "7"}},
         {"Mode=1", "Channel=2", "Level=7"}},
        {"the order of the groups",
         {{"Level[Channel:2][Mode:Fast]", "7"}},
         {"Channel=2", "Mode=1", "Level=7"}},
        {"a selector already there", {{"Level[Mode:Slow][Channel:3]", "9"}}, {"Channel=3", "Level=9"}},
        {"selectors stay where the last record put them",
         {{"Level[Mode:Fast][Channel:1]", "4"}, {"Width", "8"}, {"Level[Mode:Fast][Channel:1]", "6"}},
         {"Mode=1", "Channel=1", "Level=4", "Width=8", "Level=6"}},
        {"a group that is never closed is dropped", {{"Level[Mode:Fast", "3"}}, {"Level=3"}},
        {"a feature on the black list is restored",
         {{"PayloadSize", "3"}, {"Width", "2"}},
         {"PayloadSize=3", "Width=2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(SelectedBody());
        std::list<std::string> errors;
        Restore restore(device, row.records, &errors);
        EXPECT_TRUE(restore.result.IsOK());
        EXPECT_EQ(restore.writes, row.writes);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST(Load, ARestoredDeviceSavesTheSameRecords) {
    Device saved(SelectedBody());
    for (int index = 0; index < 8; ++index)
        saved.port.Put32(0x200 + 4 * index, 40 + index);
    saved.port.Put32(0x100, 1);
    saved.port.Put32(0x104, 3);
    saved.port.Put32(0x300, 640);
    saved.port.Put32(0x304, 77);
    const Records records = LxTest::SaveRecords(saved.Map());
    ASSERT_EQ(records.size(), 12u) << "eight levels, width and pixel, then the two selectors";

    Device restored(SelectedBody());
    Restore restore(restored, records);
    EXPECT_TRUE(restore.result.IsOK());
    EXPECT_EQ(LxTest::SaveRecords(restored.Map()), records);
    EXPECT_EQ(restored.port.Get32(0x304), 0u) << "read-only features are not saved";
}

TEST(Load, RecordsThatCannotBeRestoredAreReportedAndTheRestoreGoesOn) {
    struct Row {
        const char* what;
        PersistenceRecord record;
        std::string error;  // the start of the one entry in the error list; empty: none
        Strings writes;     // before Width=1
    };
    const std::string mega(1 << 20, 'n');
    const Row rows[] = {
        {"missing feature",
         {"Nope[Mode:Fast]", "1"},
         "Parameter Nope[Mode:Fast] not found in the node map.",
         {}},
        {"a node without a value", {"Device", "1"}, "Parameter Device not found in the node map.", {}},
        {"missing selector",
         {"Level[Mode:Fast][Nope:1][Channel:2]", "1"},
         "Parameter Level[Mode:Fast][Nope:1][Channel:2] selector Nope not found in the node map.",
         {"Mode=1"}},
        {"a selector without a value",
         {"Level[Device:1]", "1"},
         "Parameter Level[Device:1] selector Device",
         {}},
        {"read-only feature", {"ReadOnly", "5"}, "GenApi exception restoring ReadOnly: ", {}},
        {"no such entry", {"Pixel", "Mono16"}, "GenApi exception restoring Pixel: ", {}},
        {"no such selector entry",
         {"Level[Mode:Medium]", "1"},
         "GenApi exception restoring Level[Mode:Medium]: ",
         {}},
        {"not a number",
         {"Level[Channel:2]", "ten"},
         "GenApi exception restoring Level[Channel:2]: ",
         {"Channel=2"}},
        // Range checks apply as on any write: nothing out of range reaches the device.
        {"beyond the maximum", {"Channel", "9"}, "GenApi exception restoring Channel: ", {}},
        {"below the minimum of an unsigned register",
         {"Width", "-5"},
         "GenApi exception restoring Width: ",
         {}},
        {"a selector beyond its maximum",
         {"Level[Channel:7]", "1"},
         "GenApi exception restoring Level[Channel:7]: ",
         {}},
        {"malformed groups: logged only", {"Level[Mode:Fast]x", "1"}, "", {}},
        {"a megabyte name", {mega, "1"}, "Parameter " + mega.substr(0, 100), {}},
        {"a megabyte value", {"Width", mega}, "GenApi exception restoring Width: ", {}},
        {"unbalanced brackets", {"Level[Channel:1]" + std::string(1 << 20, '['), "1"}, "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(SelectedBody());
        std::list<std::string> errors;
        Restore restore(device, {row.record, {"Width", "1"}}, &errors);
        EXPECT_TRUE(restore.result.IsOK());
        Strings writes = row.writes;
        writes.push_back("Width=1");
        EXPECT_EQ(restore.writes, writes);
        if (row.error.empty()) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors.front().rfind(row.error, 0), 0u) << errors.front().substr(0, 200);
        EXPECT_LE(errors.front().size(), 1023u);
    }
}

TEST(Load, TheStreamDecidesWhereTheRecordsEnd) {
    struct Row {
        const char* what;
        Records records;
        int32_t open, close;
        size_t failAfter;
        int32_t result;
        Journal journal;
        Strings writes;
    };
    const Records records = {{"Width", "1"}, {"Width", "2"}};
    const Row rows[] = {
        {"no records", {}, 0, 0, 5, 0, {"Open", "Read", "Close"}, {}},
        {"open fails",
         records,
         LxResultCode::CANNOT_OPEN_FILE,
         0,
         5,
         LxResultCode::CANNOT_OPEN_FILE,
         {"Open"},
         {}},
        {"read fails after one record", records, 0, 0, 1, 0, {"Open", "Read", "Read", "Close"}, {"Width=1"}},
        {"close fails",
         records,
         0,
         LxResultCode::GENERIC_ERROR,
         5,
         LxResultCode::GENERIC_ERROR,
         {"Open", "Read", "Read", "Read", "Close"},
         {"Width=1", "Width=2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(SelectedBody());
        Journal journal;
        LxTest::JournalInputStream stream(journal, row.records);
        stream.openCode = row.open;
        stream.closeCode = row.close;
        stream.failAfter = row.failAfter;
        Strings writes;
        device.port.onWrite = [&](int64_t address, const void* buffer, int64_t) {
            if (address == 0x300)
                writes.push_back("Width=" + std::to_string(*static_cast<const uint32_t*>(buffer)));
        };
        EXPECT_EQ(Persistence(device.Map()).Load(&stream).GetCode(), row.result);
        EXPECT_EQ(journal, row.journal);
        EXPECT_EQ(writes, row.writes);
    }
}

TEST(Load, ProgressIsLoggedWithShortenedValues) {
    Device device(SelectedBody());
    LxTest::LogCapture log;
    const std::string longValue = "0000000000" + std::string(70, '1');
    Restore restore(device, {{"Level[Mode:Fast]", longValue}});
    EXPECT_EQ(log.Find("Restoring node map from persistence file").size(), 1u);
    EXPECT_EQ(log.Find("Selecting Mode: Fast").size(), 1u);
    const auto reading = log.Find("Reading Level: " + longValue.substr(0, 64));
    ASSERT_EQ(reading.size(), 1u);
    EXPECT_EQ(reading[0].function, "LxGenICamLib::Persistence::Load");
    EXPECT_EQ(reading[0].level, QoUtilsLib::LOG_INFORMATION);
}

}  // namespace
