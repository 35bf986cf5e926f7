// Saving: which features give records, in which order, under which names, and what a save does
// when the device or the stream fails.
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>

#include "PersistenceTestSupport.h"
#include "TempFolder.h"

using LxGenICamLib::MemoryOutputStream;
using LxGenICamLib::Persistence;
using LxGenICamLib::PersistenceRecord;
using LxTest::Category;
using LxTest::Device;
using LxTest::IntReg;
using LxTest::Journal;
using LxTest::Names;
using LxTest::SaveRecords;
using Strings = std::vector<std::string>;

namespace {

// Two entries that mode 1 saves, two that no mode saves (one spelled in small letters), and a
// feature that is on no list.
std::string BlackListBody() {
    return Category("Root", {"Width", "GevSCDA", "GevSCPHostPort", "PayloadSize", "gevmcda"}) +
           IntReg("Width", 0x00) + IntReg("GevSCDA", 0x04) + IntReg("GevSCPHostPort", 0x08) +
           IntReg("PayloadSize", 0x0C) + IntReg("gevmcda", 0x10);
}

TEST(SaveBlackList, EachModeSavesWhatItsBitAllows) {
    struct Row {
        int mode;
        Strings saved;
    };
    const Strings modeOne = {"Width", "GevSCDA", "GevSCPHostPort"};
    const Row rows[] = {
        {0, {"Width"}}, {1, modeOne},    {2, {"Width"}},       {3, {"Width"}},
        {4, {"Width"}}, {-1, {"Width"}}, {INT_MIN, {"Width"}}, {INT_MAX, {"Width"}},
    };
    Device device(BlackListBody());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        EXPECT_EQ(Names(SaveRecords(device.Map(), row.mode)), row.saved);
    }
}

TEST(SaveBlackList, ExtendedEntriesApplyToEveryModeWhateverTheirCase) {
    struct Row {
        const char* what;
        std::vector<std::list<std::string>> lists;  // one SetExtendedBlackList call each
        bool withNull;
        Strings saved;
    };
    const Row rows[] = {
        {"null changes nothing", {}, true, {"Width", "GevSCDA", "GevSCPHostPort"}},
        {"empty list", {{}}, false, {"Width", "GevSCDA", "GevSCPHostPort"}},
        {"a fixed entry gets every mode", {{"GevSCDA"}}, false, {"Width", "GevSCPHostPort"}},
        {"case is ignored", {{"WIDTH", "gevscphostport"}}, false, {"GevSCDA"}},
        {"calls add up", {{"gevscda"}, {"Width"}}, true, {"GevSCPHostPort"}},
    };
    Device device(BlackListBody());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Persistence persistence(device.Map());
        for (const auto& list : row.lists)
            persistence.SetExtendedBlackList(&list);
        if (row.withNull)
            persistence.SetExtendedBlackList(nullptr);
        MemoryOutputStream stream;
        ASSERT_TRUE(persistence.Save(&stream, 1).IsOK());
        EXPECT_EQ(Names(stream.GetRecords()), row.saved);
    }
}

TEST(SaveBlackList, HitsAreLoggedAsInformation) {
    Device device(BlackListBody());
    LxTest::LogCapture log;
    SaveRecords(device.Map(), 0);
    const auto hits = log.Find("Black list hit: gevmcda");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].level, QoUtilsLib::LOG_INFORMATION);
    EXPECT_EQ(hits[0].file, "Libraries/LxGenICam/Persistence");
    EXPECT_EQ(hits[0].function, "LxGenICamLib::Persistence::Save");
}

TEST(SaveWalk, OnlyImplementedReadableWritableStreamableValuesAreSaved) {
    Device device(Category("Root", {"Go", "ReadOnly", "WriteOnly", "Unavailable", "Unimplemented", "Hidden",
                                    "Kept", "Sub"}) +
                  Category("Sub", {"KeptBelow"}) + "<Integer Name=\"Zero\"><Value>0</Value></Integer>\n" +
                  IntReg("GoReg", 0x00, "RW", "", false) +
                  "<Command Name=\"Go\"><Streamable>Yes</Streamable><pValue>GoReg</pValue>"
                  "<CommandValue>1</CommandValue></Command>\n" +
                  IntReg("ReadOnly", 0x04, "RO") + IntReg("WriteOnly", 0x08, "WO") +
                  IntReg("Unavailable", 0x0C, "RW", "<pIsAvailable>Zero</pIsAvailable>") +
                  IntReg("Unimplemented", 0x10, "RW", "<pIsImplemented>Zero</pIsImplemented>") +
                  IntReg("Hidden", 0x14, "RW", "", false) + IntReg("Kept", 0x18) + IntReg("KeptBelow", 0x1C));
    device.port.Put32(0x18, 17);
    LxTest::LogCapture log;
    std::list<std::string> errors;
    const auto records = SaveRecords(device.Map(), 0, &errors);
    EXPECT_EQ(records, (std::vector<PersistenceRecord>{{"Kept", "17"}, {"KeptBelow", "0"}}));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(log.Find("Parameter not streamable: Hidden").size(), 1u);
    EXPECT_EQ(device.port.Get32(0x00), 0u) << "the command was executed";
}

TEST(SaveWalk, CategoriesAreWalkedBreadthFirstAsOftenAsTheyAreReached) {
    Device device(Category("Root", {"A", "One", "B", "Two"}) + Category("One", {"C", "Three"}) +
                  Category("Two", {"D", "One"}) + Category("Three", {"E"}) + IntReg("A", 0) + IntReg("B", 4) +
                  IntReg("C", 8) + IntReg("D", 12) + IntReg("E", 16));
    EXPECT_EQ(Names(SaveRecords(device.Map())), (Strings{"A", "B", "C", "D", "E", "C", "E"}));
}

TEST(SaveWalk, CategoriesThatContainEachOtherAreNotWalkedInsideThemselves) {
    Device device(Category("Root", {"Outer"}) + Category("Outer", {"F", "Inner"}) +
                  Category("Inner", {"G", "Outer"}) + IntReg("F", 0) + IntReg("G", 4));
    EXPECT_EQ(Names(SaveRecords(device.Map())), (Strings{"F", "G"}));
}

TEST(SaveWalk, WithoutAnyStreamableNodeEveryReadableWritableFeatureIsSaved) {
    Device device(Category("Root", {"A", "ReadOnly", "B"}) + IntReg("A", 0, "RW", "", false) +
                  IntReg("ReadOnly", 4, "RO", "", false) + IntReg("B", 8, "RW", "", false));
    LxTest::LogCapture log;
    EXPECT_EQ(Names(SaveRecords(device.Map())), (Strings{"A", "B"}));
    const auto warnings =
        log.Find("Could not find at least one streamable parameter, persisting whole node map");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, QoUtilsLib::LOG_WARNING);
}

// Gain under an enumeration (Red, Blue) and an integer (0 to 2) selector, its register chosen by
// both; the selectors are met before and after the feature.
std::string SelectedBody() {
    return Category("Root", {"GainSelector", "Gain", "Unselected", "LineSelector"}) +
           IntReg("GainSelectorReg", 0x100, "RW", "", false) +
           IntReg("LineSelectorReg", 0x104, "RW", "", false) +
           "<Enumeration Name=\"GainSelector\"><Streamable>Yes</Streamable><pSelected>Gain</pSelected>"
           "<EnumEntry Name=\"Red\"><Value>0</Value></EnumEntry><EnumEntry "
           "Name=\"Blue\"><Value>1</Value></EnumEntry>"
           "<pValue>GainSelectorReg</pValue></Enumeration>\n"
           "<Integer Name=\"LineSelector\"><Streamable>Yes</Streamable><pSelected>Gain</pSelected>"
           "<pValue>LineSelectorReg</pValue><Min>0</Min><Max>2</Max><Inc>1</Inc></Integer>\n"
           "<IntSwissKnife Name=\"GainIndex\"><pVariable Name=\"G\">GainSelector</pVariable>"
           "<pVariable Name=\"L\">LineSelector</pVariable><Formula>G*3+L</Formula></IntSwissKnife>\n" +
           IntReg("Gain", 0x200, "RW", "<pIndex Offset=\"4\">GainIndex</pIndex>") +
           IntReg("Unselected", 0x300);
}

TEST(SaveSelectors, EveryCombinationIsSavedAndTheSelectorsLastWithTheirValuesFromBefore) {
    Device device(SelectedBody());
    for (int index = 0; index < 6; ++index)
        device.port.Put32(0x200 + 4 * index, 100 + index);
    device.Set("GainSelector", "Blue");
    device.Set("LineSelector", "2");
    const auto records = SaveRecords(device.Map());
    const std::vector<PersistenceRecord> expected = {
        {"Gain[GainSelector:Red][LineSelector:0]", "100"},
        {"Gain[GainSelector:Red][LineSelector:1]", "101"},
        {"Gain[GainSelector:Red][LineSelector:2]", "102"},
        {"Gain[GainSelector:Blue][LineSelector:0]", "103"},
        {"Gain[GainSelector:Blue][LineSelector:1]", "104"},
        {"Gain[GainSelector:Blue][LineSelector:2]", "105"},
        {"Unselected", "0"},
        {"GainSelector", "Blue"},
        {"LineSelector", "2"},
    };
    EXPECT_EQ(records, expected);
    EXPECT_EQ(device.Get("GainSelector"), "Blue");
    EXPECT_EQ(device.Get("LineSelector"), "2");
}

TEST(SaveSelectors, ASelectorOfSelectorsIsSavedBeforeTheSelectorsItSelects) {
    // PathSelector keeps one value for each SetSelector value and is met first. Restoring it
    // before SetSelector would put its value under whichever SetSelector the records left.
    const std::string body =
        Category("Root", {"PathSelector", "Level", "SetSelector"}) +
        IntReg("SetSelectorReg", 0x100, "RW", "", false) +
        "<Integer Name=\"SetSelector\"><Streamable>Yes</Streamable><pSelected>PathSelector</pSelected>"
        "<pValue>SetSelectorReg</pValue><Min>0</Min><Max>1</Max></Integer>\n" +
        IntReg("PathSelectorReg", 0x200, "RW", "<pIndex Offset=\"4\">SetSelector</pIndex>", false) +
        "<Integer Name=\"PathSelector\"><Streamable>Yes</Streamable><pSelected>Level</pSelected>"
        "<pValue>PathSelectorReg</pValue><Min>0</Min><Max>1</Max></Integer>\n"
        "<IntSwissKnife Name=\"LevelIndex\"><pVariable Name=\"S\">SetSelector</pVariable>"
        "<pVariable Name=\"P\">PathSelector</pVariable><Formula>S*2+P</Formula></IntSwissKnife>\n" +
        IntReg("Level", 0x300, "RW", "<pIndex Offset=\"4\">LevelIndex</pIndex>");
    Device saved(body);
    saved.port.Put32(0x100, 1);      // SetSelector
    saved.port.Put32(0x200 + 4, 1);  // PathSelector under SetSelector 1
    for (int index = 0; index < 4; ++index)
        saved.port.Put32(0x300 + 4 * index, 50 + index);
    const auto records = SaveRecords(saved.Map());
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[records.size() - 2], (PersistenceRecord{"SetSelector", "1"}));
    EXPECT_EQ(records.back(), (PersistenceRecord{"PathSelector", "1"}));

    Device restored(body);
    Persistence persistence(restored.Map());
    LxGenICamLib::MemoryInputStream input(records);
    ASSERT_TRUE(persistence.Load(&input).IsOK());
    EXPECT_EQ(restored.port.memory, saved.port.memory);
}

// A selector over a register of its own, selecting the features named.
std::string Selector(const std::string& name, int64_t address, const std::vector<std::string>& selected) {
    std::string xml = "<Integer Name=\"" + name + "\"><Streamable>Yes</Streamable>";
    for (const std::string& feature : selected)
        xml += "<pSelected>" + feature + "</pSelected>";
    return xml + "<pValue>" + name + "Reg</pValue><Min>0</Min><Max>9</Max></Integer>\n" +
           IntReg(name + "Reg", address, "RW", "", false);
}

// Selectors that select one another in a circle: no order restores them all, but every one is
// saved, once, in the order the walk met them.
TEST(SaveSelectors, SelectorsThatSelectEachOtherAreEachSavedOnce) {
    struct Row {
        const char* what;
        std::string body;
        std::vector<PersistenceRecord> records;
    };
    const Row rows[] = {
        {"two",
         Category("Root", {"B", "A"}) + Selector("A", 0x10, {"B"}) + Selector("B", 0x14, {"A"}),
         {{"B", "2"}, {"A", "1"}}},
        {"a ring of three",
         Category("Root", {"A", "B", "C"}) + Selector("A", 0x10, {"B"}) + Selector("B", 0x14, {"C"}) +
             Selector("C", 0x18, {"A"}),
         {{"A", "1"}, {"B", "2"}, {"C", "3"}}},
        {"one that selects itself", Category("Root", {"A"}) + Selector("A", 0x10, {"A"}), {{"A", "1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(row.body);
        device.port.Put32(0x10, 1);
        device.port.Put32(0x14, 2);
        device.port.Put32(0x18, 3);
        device.port.Put32(0x20, 4);
        std::list<std::string> errors;
        EXPECT_EQ(SaveRecords(device.Map(), 0, &errors), row.records);
        EXPECT_TRUE(errors.empty()) << errors.front();
    }
}

TEST(SaveSelectors, SelectorsAreBackWhenSteppingThroughThemFails) {
    // Writing 3 into the selector fails, so the walk over its values breaks off there.
    const std::string body =
        Category("Root", {"Channel", "Selector"}) + IntReg("SelectorReg", 0x100, "RW", "", false) +
        "<Integer Name=\"Selector\"><Streamable>Yes</Streamable><pSelected>Channel</pSelected>"
        "<pValue>SelectorReg</pValue><Min>0</Min><Max>3</Max></Integer>\n" +
        IntReg("Channel", 0x200, "RW", "<pIndex Offset=\"4\">Selector</pIndex>");
    Device device(body);
    device.port.Put32(0x100, 1);
    device.port.onWrite = [](int64_t address, const void* buffer, int64_t) {
        if (address == 0x100 && *static_cast<const uint8_t*>(buffer) == 3)
            throw GenICam::AccessException("the device refuses 3");
    };
    std::list<std::string> errors;
    const auto records = SaveRecords(device.Map(), 0, &errors);
    EXPECT_EQ(Names(records),
              (Strings{"Channel[Selector:0]", "Channel[Selector:1]", "Channel[Selector:2]", "Selector"}));
    EXPECT_EQ(records.back().value, "1");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().rfind("GenApi exception: ", 0), 0u) << errors.front();
    EXPECT_NE(errors.front().find("the device refuses 3"), std::string::npos) << errors.front();
    EXPECT_EQ(device.port.Get32(0x100), 1u);
}

TEST(SaveErrors, AFeatureThatFailsIsReportedAndTheSaveGoesOn) {
    Device device(Category("Root", {"Before", "Broken", "After"}) + IntReg("Before", 0) +
                  IntReg("Broken", 0x20000) + IntReg("After", 4));
    std::list<std::string> errors = {"kept from before"};
    LxTest::LogCapture log;
    EXPECT_EQ(Names(SaveRecords(device.Map(), 0, &errors)), (Strings{"Before", "After"}));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors.front(), "kept from before");
    EXPECT_EQ(errors.back().rfind("GenApi exception: ", 0), 0u) << errors.back();
    const auto logged = log.Find(errors.back());
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].level, QoUtilsLib::LOG_ERROR);
    EXPECT_EQ(logged[0].function, "LxGenICamLib::Persistence::ReportError");
}

TEST(SaveErrors, ANodeMapWithoutRootIsReportedAndTheStreamStillClosed) {
    Device device(IntReg("Lonely", 0));
    Journal journal;
    LxTest::JournalOutputStream stream(journal);
    std::list<std::string> errors;
    Persistence persistence(device.Map());
    persistence.SetErrorList(&errors);
    EXPECT_TRUE(persistence.Save(&stream, 0).IsOK());
    EXPECT_EQ(journal, (Journal{"Open", "Abandon", "Close"}));
    EXPECT_EQ(errors.size(), 1u);
}

// A settings file is replaced only by a save that read every feature the device should give: a
// feature the description itself refuses to show is left out, but a device that stops answering
// leaves the earlier file as it was.
TEST(SaveErrors, ASettingsFileIsReplacedOnlyWhenTheDeviceGaveEveryFeature) {
    const std::string body =
        Category("Root", {"A", "Mode", "B"}) + IntReg("A", 0x00) + IntReg("B", 0x04) +
        "<Integer Name=\"Zero\"><Value>0</Value></Integer>\n"
        "<Enumeration Name=\"Mode\"><Streamable>Yes</Streamable>"
        "<EnumEntry Name=\"Off\"><pIsAvailable>Zero</pIsAvailable><Value>0</Value></EnumEntry>"
        "<EnumEntry Name=\"On\"><Value>1</Value></EnumEntry>"
        "<pValue>ModeReg</pValue></Enumeration>\n" +
        IntReg("ModeReg", 0x08, "RW", "", false);
    struct Row {
        const char* what;
        uint32_t mode;
        int readsBeforeFailure;  // -1: the device always answers
        const char* file;        // empty: the earlier file stays
        size_t errors;
    };
    const Row rows[] = {
        {"every feature read", 1, -1, "A\t7\nMode\tOn\nB\t9\n", 0},
        {"a value that is no entry", 5, -1, "A\t7\nB\t9\n", 1},
        {"a device that stops answering", 1, 1, "", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LxTest::TempFolder folder;
        const std::string path = folder.Path("camera.settings");
        const std::string earlier = "A\t1\n";
        std::ofstream(path, std::ios::binary) << earlier;

        Device device(body);
        device.port.Put32(0x00, 7);
        device.port.Put32(0x04, 9);
        device.port.Put32(0x08, row.mode);
        int reads = 0;
        device.port.onRead = [&](int64_t, int64_t) {
            if (row.readsBeforeFailure >= 0 && reads++ >= row.readsBeforeFailure)
                throw GenICam::RuntimeException("The device stopped answering");
        };
        std::list<std::string> errors;
        Persistence persistence(device.Map());
        persistence.SetErrorList(&errors);
        LxGenICamLib::FileOutputStream stream(path);
        const QoUtilsLib::Result result = persistence.Save(&stream, 0);
        device.port.onRead = nullptr;

        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, *row.file ? row.file : earlier);
        EXPECT_EQ(errors.size(), row.errors);
        if (*row.file) {
            EXPECT_TRUE(result.IsOK()) << result.GetMessage();
        } else {
            EXPECT_EQ(result.GetCode(), LxResultCode::GENERIC_ERROR);
            const std::string message = result.GetMessage() ? result.GetMessage() : "";
            EXPECT_EQ(message.rfind("Settings file '" + path +
                                        "' left as it was: features to save could not be "
                                        "read (2; the first: The device stopped answering",
                                    0),
                      0u)
                << message;
        }
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"camera.settings"});
    }
}

TEST(SaveErrors, MissingStreamOrNodeMapIsAnInvalidParameter) {
    Device device(Category("Root", {}));
    MemoryOutputStream stream;
    EXPECT_EQ(Persistence(device.Map()).Save(nullptr, 0).GetCode(), LxResultCode::INVALID_PARAMETER);
    EXPECT_EQ(Persistence(nullptr).Save(&stream, 0).GetCode(), LxResultCode::INVALID_PARAMETER);
    LxGenICamLib::MemoryInputStream input;
    EXPECT_EQ(Persistence(device.Map()).Load(nullptr).GetCode(), LxResultCode::INVALID_PARAMETER);
    EXPECT_EQ(Persistence(nullptr).Load(&input).GetCode(), LxResultCode::INVALID_PARAMETER);
}

TEST(SaveRecordsTest, LongValuesAreWrittenWholeAndShortenedInTheLog) {
    Device device(
        Category("Root", {"Text"}) +
        "<StringReg Name=\"Text\"><Streamable>Yes</Streamable><Address>0x40</Address><Length>100</Length>"
        "<AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>");
    const std::string text(100, 'x');
    device.port.PutText(0x40, text.c_str());
    LxTest::LogCapture log;
    const auto records = SaveRecords(device.Map());
    EXPECT_EQ(records, (std::vector<PersistenceRecord>{{"Text", text}}));
    EXPECT_EQ(log.Find("Writing Text: " + text.substr(0, 64)).size(), 1u);
}

// A float register, and an integer register that a Converter also shows as a quarter of it.
std::string NumbersBody() {
    return Category("Root", {"Exposure", "Raw", "Quarter"}) +
           "<FloatReg Name=\"Exposure\"><Streamable>Yes</Streamable><Address>0x40</Address>"
           "<Length>8</Length><AccessMode>RW</AccessMode><pPort>Device</pPort>"
           "<Endianess>LittleEndian</Endianess></FloatReg>\n" +
           IntReg("Raw", 0x00) +
           "<Converter Name=\"Quarter\"><Streamable>Yes</Streamable><FormulaTo>FROM*4</FormulaTo>"
           "<FormulaFrom>TO/4</FormulaFrom><pValue>Raw</pValue></Converter>\n";
}

TEST(SaveValues, FloatsAreWrittenWithEveryDigitSoThatARestoredDeviceSavesTheSame) {
    struct Row {
        const char* what;
        double exposure;
        uint32_t raw;
        std::vector<PersistenceRecord> records;
    };
    const Row rows[] = {
        {"more digits than the display shows",
         12345.678,
         0,
         {{"Exposure", "12345.678"}, {"Raw", "0"}, {"Quarter", "0"}}},
        {"a third", 1.0 / 3, 0, {{"Exposure", "0.3333333333333333"}, {"Raw", "0"}, {"Quarter", "0"}}},
        {"the next double after one",
         std::nextafter(1.0, 2.0),
         0,
         {{"Exposure", "1.0000000000000002"}, {"Raw", "0"}, {"Quarter", "0"}}},
        {"large and small", -1.5e-300, 0, {{"Exposure", "-1.5e-300"}, {"Raw", "0"}, {"Quarter", "0"}}},
        // Written back through a rounded Quarter, the register would change after its own record.
        {"an integer register a Converter shows",
         0,
         3832125956u,
         {{"Exposure", "0"}, {"Raw", "3832125956"}, {"Quarter", "958031489"}}},
        {"a register whose quarter has decimals",
         0,
         1234567,
         {{"Exposure", "0"}, {"Raw", "1234567"}, {"Quarter", "308641.75"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device saved(NumbersBody());
        dynamic_cast<GenApi::IFloat&>(saved.Value("Exposure")).SetValue(row.exposure);
        saved.port.Put32(0x00, row.raw);
        const auto records = SaveRecords(saved.Map());
        EXPECT_EQ(records, row.records);

        Device restored(NumbersBody());
        Persistence persistence(restored.Map());
        LxGenICamLib::MemoryInputStream input(records);
        ASSERT_TRUE(persistence.Load(&input).IsOK());
        EXPECT_EQ(restored.port.memory, saved.port.memory);
        EXPECT_EQ(SaveRecords(restored.Map()), records);
    }
}

TEST(SaveValues, FilesWrittenWithFewerDigitsStillLoad) {
    Device device(NumbersBody());
    Persistence persistence(device.Map());
    LxGenICamLib::MemoryInputStream input({{"Exposure", "12345.7"}, {"Quarter", "3.08642e+05"}});
    ASSERT_TRUE(persistence.Load(&input).IsOK());
    EXPECT_EQ(dynamic_cast<GenApi::IFloat&>(device.Value("Exposure")).GetValue(), 12345.7);
    EXPECT_EQ(device.port.Get32(0x00), 1234568u);
}

// The streaming commands frame a save and a load, and a failing one is reported without stopping
// either.
TEST(Streaming, CommandsFrameBothOperations) {
    struct Row {
        const char* what;
        std::string extra;
        bool refuse;
        Journal save, load;
        const char* error;
    };
    const std::string feature = Category("Root", {"Width"}) + IntReg("Width", 0);
    const Row rows[] = {
        {"commands",
         LxTest::StreamingCommands(),
         false,
         {"Open", "StreamingStart", "Write Width", "StreamingEnd", "Close"},
         {"Open", "StreamingStart", "Read", "Read", "StreamingEnd", "Close"},
         nullptr},
        {"no commands",
         "",
         false,
         {"Open", "Write Width", "Close"},
         {"Open", "Read", "Read", "Close"},
         nullptr},
        {"not commands",
         IntReg("DeviceRegistersStreamingStart", 0xF000) + IntReg("DeviceRegistersStreamingEnd", 0xF004),
         false,
         {"Open", "Write Width", "Close"},
         {"Open", "Read", "Read", "Close"},
         nullptr},
        {"refused",
         LxTest::StreamingCommands(),
         true,
         {"Open", "Write Width", "Close"},
         {"Open", "Read", "Read", "Close"},
         "GenApi exception executing DeviceRegistersStreamingSt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(feature + row.extra);
        if (row.refuse)
            device.port.onWrite = [](int64_t address, const void*, int64_t) {
                if (address >= LxTest::kStreamingStartAddress)
                    throw GenICam::AccessException("no streaming here");
            };
        std::list<std::string> errors;
        Persistence persistence(device.Map());
        persistence.SetErrorList(&errors);

        LxTest::JournalOutputStream output(device.journal);
        EXPECT_TRUE(persistence.Save(&output, 0).IsOK());
        EXPECT_EQ(device.journal, row.save);
        device.journal.clear();
        LxTest::JournalInputStream input(device.journal, output.records);
        EXPECT_TRUE(persistence.Load(&input).IsOK());
        EXPECT_EQ(device.journal, row.load);

        if (!row.error) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            continue;
        }
        const Strings expected = {"GenApi exception executing DeviceRegistersStreamingStart: ",
                                  "GenApi exception executing DeviceRegistersStreamingStop: "};
        ASSERT_EQ(errors.size(), 4u);
        auto error = errors.begin();
        for (int i = 0; i < 4; ++i, ++error)
            EXPECT_EQ(error->rfind(expected[i % 2], 0), 0u) << *error;
    }
}

TEST(SaveStream, OpenAndCloseResultsAreTheSavesWriteResultsAreNot) {
    struct Row {
        const char* what;
        int32_t open, close, write;
        int32_t result;
        Journal journal;
    };
    const Row rows[] = {
        {"open fails", LxResultCode::CANNOT_OPEN_FILE, 0, 0, LxResultCode::CANNOT_OPEN_FILE, {"Open"}},
        {"close fails",
         0,
         LxResultCode::GENERIC_ERROR,
         0,
         LxResultCode::GENERIC_ERROR,
         {"Open", "StreamingStart", "Write A", "Write B", "StreamingEnd", "Close"}},
        {"write fails",
         0,
         0,
         LxResultCode::GENERIC_ERROR,
         0,
         {"Open", "StreamingStart", "Write A", "Write B", "StreamingEnd", "Close"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(Category("Root", {"A", "B"}) + IntReg("A", 0) + IntReg("B", 4) +
                      LxTest::StreamingCommands());
        LxTest::JournalOutputStream stream(device.journal);
        stream.openCode = row.open;
        stream.closeCode = row.close;
        stream.writeCode = row.write;
        EXPECT_EQ(Persistence(device.Map()).Save(&stream, 0).GetCode(), row.result);
        EXPECT_EQ(device.journal, row.journal);
    }
}

}  // namespace
