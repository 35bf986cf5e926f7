// The consumer against lxgenicam-soft.cti: the producer loaded and described, its devices listed
// and chosen, the remote device's node map and those of the producer's modules, the ports, the
// search for producer files, and the devices library's GenTL kind.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "GenApi/GenApi.h"
#include "GenTLTestSupport.h"
#include "LxDevices.h"
#include "LxGevStreamResultCodes.h"
#include "LxGenICam.h"
#include "LxGenTL.h"
#include "TempFolder.h"

using LxGenTLTest::kSoftCti;
using LxGenTLTest::ScopedEnv;

namespace {

// The whole text has to match: "GCReadPort" is not found in a list that holds only
// "GCReadPortStacked".
bool Contains(const LxStringList& list, const char* text) {
    for (const LxString& item : list) {
        if (item == text)
            return true;
    }
    return false;
}

// A null parameter array fails the expectation before it is dereferenced, and an empty string
// comes back. The failure is not fatal, so the calling test goes on and reports the feature's
// name.
std::string Text(LxGenParameterArray* parameters, const char* name) {
    LxString value;
    EXPECT_TRUE(parameters && parameters->GetStringValue(name, value).IsOK()) << name;
    return value.str();
}

// The value starts at -1, which no caller expects, so a failed read cannot pass for a real width,
// size or count. EXPECT is used because gtest's ASSERT macros need a function returning void.
int64_t Integer(LxGenParameterArray* parameters, const char* name) {
    int64_t value = -1;
    EXPECT_TRUE(parameters && parameters->GetIntegerValue(name, value).IsOK()) << name;
    return value;
}

// Both streams are binary so that the shared library is copied unchanged. They close when the
// function returns, so the copy is flushed before a caller looks for it or loads it.
void CopyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
}

}  // namespace

// Checks the same producer by two routes: the information collected by Open, and the node map of
// its system module. Vendor, path and GenTL version must agree between them.
TEST(GenTLProducerTest, LoadsAndDescribesItself) {
    LxGenTLProducer producer;
    ASSERT_TRUE(producer.Open(kSoftCti).IsOK());
    const LxGenTLProducerInfo& info = producer.GetInfo();
    EXPECT_EQ(info.path.str(), kSoftCti);
    EXPECT_EQ(info.vendor.str(), "LxGenICam");
    EXPECT_EQ(info.model.str(), "Software camera producer");
    EXPECT_EQ(info.version.str(), LXGENICAM_VERSION_TEXT);
    EXPECT_EQ(info.tlType.str(), "Custom");
    EXPECT_EQ(info.name.str(), "lxgenicam-soft.cti");
    EXPECT_EQ(info.genTLMajor, 1u);
    EXPECT_EQ(info.genTLMinor, 6u);
    // Optional functions it lacks do not keep it from loading.
    EXPECT_TRUE(Contains(info.missingFunctions, "DSGetNumBufferParts"));
    EXPECT_TRUE(Contains(info.missingFunctions, "DSGetBufferPartInfo"));
    EXPECT_FALSE(Contains(info.missingFunctions, "GCReadPortStacked"));
    // One loaded producer is shared: a second GCInitLib would be refused.
    LxGenTLProducer again;
    EXPECT_TRUE(again.Open(kSoftCti).IsOK());
    // The getter returns a bare pointer, so the reason for a null one comes back through this
    // argument.
    LxResult why;
    LxGenParameterArray* system = producer.GetSystemParameters(&why);
    ASSERT_NE(system, nullptr) << why.GetDescription().str();
    EXPECT_EQ(Text(system, "TLVendorName"), "LxGenICam");
    EXPECT_EQ(Text(system, "TLPath"), kSoftCti);
    EXPECT_EQ(Integer(system, "GenTLVersionMinor"), 6);
}

TEST(GenTLProducerTest, ListsEveryDeviceWithWhatItSaysOfIt) {
    // Declared before the producer, so the device count is set when the library loads and stays in
    // place until the producer has been destroyed.
    ScopedEnv devices("LXGENICAM_SOFT_DEVICES", "3");
    LxGenTLProducer producer;
    ASSERT_TRUE(producer.Open(kSoftCti).IsOK());
    std::vector<LxGenTLDeviceInfo> listed;
    ASSERT_TRUE(producer.ListDevices(listed).IsOK());
    ASSERT_EQ(listed.size(), 3u);
    // Identifiers count from 0 and differ, while the serial number is the same for all three. The
    // selection cases below rely on that to get an ambiguous selector.
    for (size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].id.str(), "SoftwareCamera" + std::to_string(i));
        EXPECT_EQ(listed[i].interfaceId.str(), "SoftwareInterface");
        EXPECT_EQ(listed[i].vendor.str(), "LxGenICam");
        EXPECT_EQ(listed[i].model.str(), "Software Camera");
        EXPECT_EQ(listed[i].serialNumber.str(), "SW-0001");
        EXPECT_EQ(listed[i].tlType.str(), "Custom");
        EXPECT_EQ(listed[i].accessStatus.str(), "ReadWrite");
        EXPECT_EQ(listed[i].timestampFrequency, 1000000000u);
    }
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(producer, "SoftwareCamera2").IsOK());
    // The second listing reuses the vector. Index 2 now shows the open state, so ListDevices
    // replaces the earlier entries; had it appended, the old "ReadWrite" entry would still be
    // there.
    ASSERT_TRUE(producer.ListDevices(listed).IsOK());
    EXPECT_EQ(listed[2].accessStatus.str(), "OpenReadWrite");
}

// The last field has two meanings: the identifier of the chosen device when code is OK, otherwise
// a piece of text that the error description must contain.
struct SelectionCase {
    const char* name;
    const char* selector;
    int32_t code;
    const char* chosenOrWhy;
};

class GenTLSelectionTest : public testing::TestWithParam<SelectionCase> {};

// Two cameras, the second named "left" by its user: chosen by identifier, user name, or the first.
TEST_P(GenTLSelectionTest, ChoosesTheDeviceTheSelectorNames) {
    const SelectionCase& c = GetParam();
    ScopedEnv devices("LXGENICAM_SOFT_DEVICES", "2");
    LxGenTLProducer producer;
    ASSERT_TRUE(producer.Open(kSoftCti).IsOK());
    {
        // The inner block closes this device before the selection starts. If it stayed open,
        // ByIdentifier and ByUserName would ask for a camera already in use and be refused. The
        // producer stays open meanwhile, and the name "left" must outlast the device's closing.
        LxGenTLDevice second;
        ASSERT_TRUE(second.Open(producer, "SoftwareCamera1").IsOK());
        ASSERT_TRUE(second.GetParameters()->SetStringValue("DeviceUserID", "left").IsOK());
    }
    LxGenTLDevice device;
    const LxResult result = device.Open(producer, c.selector);
    // Fatal on purpose: the branches below read chosenOrWhy according to the result, which is only
    // right once the code is the expected one.
    ASSERT_EQ(result.GetCode(), c.code) << result.GetDescription().str();
    if (result.IsOK()) {
        EXPECT_EQ(device.GetInfo().id.str(), c.chosenOrWhy);
    } else {
        EXPECT_NE(result.GetDescription().str().find(c.chosenOrWhy), std::string::npos)
            << result.GetDescription().str();
        EXPECT_FALSE(device.IsOpen());
    }
}

// An empty selector takes the first device, but a serial number shared by two is refused instead
// of falling to the first. LX_SOFT_CTI is joined to its neighbours by literal concatenation, so it
// has to remain a string literal.
const SelectionCase kSelectionCases[] = {
    {"FirstByDefault", "", LxResultCode::OK, "SoftwareCamera0"},
    {"ByIdentifier", "SoftwareCamera1", LxResultCode::OK, "SoftwareCamera1"},
    {"ByUserName", "left", LxResultCode::OK, "SoftwareCamera1"},
    {"SerialSharedByTwo", "SW-0001", LxResultCode::INVALID_PARAMETER,
     "2 devices of " LX_SOFT_CTI
     " have the serial number SW-0001: SoftwareCamera0 (SW-0001), SoftwareCamera1 "
     "(SW-0001, left); name one by its identifier"},
    {"Unknown", "right", LxResultCode::NOT_FOUND,
     "no device of " LX_SOFT_CTI " has the identifier, serial number or user name right; it lists "
     "SoftwareCamera0 (SW-0001), SoftwareCamera1 (SW-0001, left)"},
};

INSTANTIATE_TEST_SUITE_P(Selectors, GenTLSelectionTest, testing::ValuesIn(kSelectionCases),
                         [](const testing::TestParamInfo<SelectionCase>& info) {
                             // The name becomes part of the gtest test name, so each case needs a
                             // unique one made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// Follows one device through its life: opened by serial number, which is unique here because a
// single camera is listed, then changed, contended for by a second object, closed and opened
// again.
TEST(GenTLDeviceTest, OpensWithTheDescriptionFromDeviceMemory) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(kSoftCti, "SW-0001").IsOK());
    EXPECT_EQ(device.GetInfo().id.str(), "SoftwareCamera0");
    EXPECT_EQ(device.GetProducerInfo().vendor.str(), "LxGenICam");
    const std::string url = device.GetXMLLocation().str();
    // rfind with position 0 can match only at the start, so this is a prefix test. What follows
    // the second semicolon is left open.
    EXPECT_EQ(url.rfind("local:SoftwareCamera.xml;10000000;", 0), 0u) << url;
    EXPECT_NE(url.find("?SchemaVersion=1.1.0"), std::string::npos) << url;
    // The description location is the URL cut at its query: "?SchemaVersion=1.1.0" is dropped and
    // everything before it is kept.
    EXPECT_EQ(device.GetDescriptionLocation().str(), url.substr(0, url.find('?')));
    LxGenParameterArray* parameters = device.GetParameters();
    EXPECT_EQ(Integer(parameters, "Width"), 640);
    ASSERT_TRUE(parameters->SetIntegerValue("Width", 320).IsOK());
    // The payload follows the new width: 320 * 480 = 153600, one byte per pixel with the height
    // untouched. A value remembered from before the write would fail here.
    EXPECT_EQ(Integer(parameters, "PayloadSize"), 320 * 480);
    // The camera's refusal comes back with its reason.
    const LxResult refused = parameters->SetIntegerValue("Width", 330);
    EXPECT_FALSE(refused.IsOK());
    EXPECT_EQ(device.GetPort()->GetAccessMode(), GenApi::RW);

    // A second object asks for the camera that the first still holds. The general code says that
    // the producer refused, and the second code carries the producer's own GenTL error, -1004.
    LxGenTLDevice twice;
    const LxResult busy = twice.Open(kSoftCti, "SoftwareCamera0");
    EXPECT_EQ(busy.GetCode(), LxGenTLResultCode::PRODUCER_ERROR);
    EXPECT_EQ(busy.GetSecondCode(), -1004);
    EXPECT_NE(busy.GetDescription().str().find(
                  "IFOpenDevice failed: GC_ERR_RESOURCE_IN_USE (-1004): SoftwareCamera0 "
                  "is open already"),
              std::string::npos)
        << busy.GetDescription().str();
    EXPECT_TRUE(device.Close().IsOK());
    EXPECT_FALSE(device.IsOpen());
    // The parameter array goes with the open device, so a pointer fetched earlier must not be used
    // after Close; fetch it again after the next Open.
    EXPECT_EQ(device.GetParameters(), nullptr);
    // The object whose Open failed is used again, which shows both that the failure left it fit
    // for another try and that Close released the camera.
    EXPECT_TRUE(twice.Open(kSoftCti, "SoftwareCamera0").IsOK());
}

// Read-only access has to show at each level: the port's access mode, a refused write through the
// node map while reads still work, and the status in the producer's device module.
TEST(GenTLDeviceTest, ReadOnlyAccessRefusesWrites) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(kSoftCti, "", LxGenTLAccess::ReadOnly).IsOK());
    EXPECT_EQ(device.GetPort()->GetAccessMode(), GenApi::RO);
    EXPECT_EQ(Integer(device.GetParameters(), "Width"), 640);
    EXPECT_FALSE(device.GetParameters()->SetIntegerValue("Width", 320).IsOK());
    EXPECT_EQ(Text(device.GetModuleParameters(LxGenTLModule::Device), "DeviceAccessStatus"), "OpenReadOnly");
}

TEST(GenTLDeviceTest, ModulesHaveTheirOwnNodeMaps) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(kSoftCti).IsOK());
    struct Expected {
        LxGenTLModule module;
        const char* feature;
        const char* value;
    };
    const Expected expected[] = {
        {LxGenTLModule::System, "TLType", "Custom"},
        {LxGenTLModule::Interface, "InterfaceID", "SoftwareInterface"},
        {LxGenTLModule::Device, "DeviceID", "SoftwareCamera0"},
    };
    // The module's node maps are separate from the remote device's, which GetParameters returns.
    // Each module is asked for a feature of its own, and a missing map ends the test with the
    // reason.
    for (const Expected& e : expected) {
        LxResult why;
        LxGenParameterArray* parameters = device.GetModuleParameters(e.module, &why);
        ASSERT_NE(parameters, nullptr) << why.GetDescription().str();
        EXPECT_EQ(Text(parameters, e.feature), e.value);
        EXPECT_NE(device.GetModuleNodeMap(e.module), nullptr);
    }
    // One is the count when LXGENICAM_SOFT_DEVICES is not set, so this test depends on the
    // variable being absent from the environment.
    EXPECT_EQ(Integer(device.GetModuleParameters(LxGenTLModule::Interface), "DeviceCount"), 1);
}

// Three ranges in one call: the producer's stacked read stops at the one that fails, the rest
// is asked for again, and only the failing one stays unread.
TEST(GenTLDeviceTest, StackedReadsMarkWhatWasRead) {
    LxGenTLDevice device;
    ASSERT_TRUE(device.Open(kSoftCti).IsOK());
    LxGenTLPort* port = device.GetPort();
    ASSERT_TRUE(port->HasStackedReads());
    // The node map reads ahead through it.
    EXPECT_NE(dynamic_cast<GenApi::IPortStacked*>(device.GetNodeMap()->_Ptr ? port : nullptr), nullptr);
    // Looks up a register's address by node name, so the test does not fix the camera's memory
    // layout. An unknown name, or a node that is not a register, gives a null cast, a recorded
    // failure and address 0.
    const auto address = [&](const char* name) {
        auto* reg = dynamic_cast<GenApi::IRegister*>(device.GetNodeMap()->_GetNode(name));
        EXPECT_NE(reg, nullptr) << name;
        return reg ? static_cast<uint64_t>(reg->GetAddress()) : 0;
    };
    uint32_t width = 0, bad = 0, height = 0;
    GenApi::PORT_REGISTER_STACK_ENTRY entries[] = {
        {address("WidthReg"), &width, 4}, {0x0FFFFFF0, &bad, 4}, {address("HeightReg"), &height, 4}};
    // All flags start as false, so a true one can only have been set by the call.
    bool filled[3] = {};
    port->ReadStacked(entries, 3, filled);
    EXPECT_TRUE(filled[0]);
    EXPECT_FALSE(filled[1]);
    // The third range lies behind the failing one. Its flag and the value 480 show that reading
    // resumed after the failure instead of ending there.
    EXPECT_TRUE(filled[2]);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
}

TEST(GenTLProducerFilesTest, SearchesTheVariableThenGivenFoldersThenItsOwn) {
    // The variable splits into "/a", "/b/", an empty part and "/a". The trailing slash is trimmed,
    // the empty part skipped and the repeat dropped, leaving /a and /b.
    ScopedEnv path("GENICAM_GENTL64_PATH", "/a:/b/::/a");
    LxStringList extra;
    // One entry may itself be a list: it splits into /c and /b, and only /c is new. With the
    // library's own folder last, that makes four.
    extra.Add("/c:/b");
    const LxStringList folders = LxGenTLProducerFiles::SearchFolders(extra);
    ASSERT_EQ(folders.GetSize(), 4u);
    EXPECT_EQ(folders[0].str(), "/a");
    EXPECT_EQ(folders[1].str(), "/b");
    EXPECT_EQ(folders[2].str(), "/c");
    const std::string own = folders[3].str();
    // 15 is the length of "lxgenicam/gentl"; change both together. Only the ending is compared,
    // since the folder's beginning depends on the installation.
    EXPECT_EQ(own.substr(own.size() - 15), "lxgenicam/gentl");
}

TEST(GenTLProducerFilesTest, FindsAndResolvesProducerFiles) {
    LxTest::TempFolder folder;
    CopyFile(kSoftCti, folder.Path("camera.cti"));
    // The temporary streams close at the end of their statements, so both files are complete
    // before the search.
    std::ofstream(folder.Path("notes.txt")) << "not a producer";
    std::ofstream(folder.Path("broken.cti")) << "not a shared library";
    ScopedEnv path("GENICAM_GENTL64_PATH", folder.Folder().c_str());
    const LxStringList found = LxGenTLProducerFiles::Find();
    // A lower bound, because the library's own folder may hold further producers. The variable's
    // folder comes first and its files are in name order, so the first two positions are fixed.
    ASSERT_GE(found.GetSize(), 3u);
    // Finding goes by file name without loading: broken.cti is listed although it is no library.
    EXPECT_EQ(found[0].str(), folder.Path("broken.cti"));
    EXPECT_EQ(found[1].str(), folder.Path("camera.cti"));
    EXPECT_TRUE(Contains(found, kSoftCti));

    // The path is compared only when code is OK. It is a std::string because the temporary
    // folder's paths are made at run time.
    struct Case {
        const char* name;
        int32_t code;
        std::string path;
    };
    const Case cases[] = {
        {"camera", LxResultCode::OK, folder.Path("camera.cti")},
        {"camera.cti", LxResultCode::OK, folder.Path("camera.cti")},
        {"lxgenicam-soft", LxResultCode::OK, kSoftCti},
        {"missing", LxResultCode::NOT_FOUND, ""},
        {"/nonexistent/camera.cti", LxResultCode::NOT_FOUND, ""},
    };
    // A bare name resolves with or without its .cti ending. A name with a folder is taken as it
    // stands: /nonexistent/camera.cti is not found, although the searched folder has a camera.cti.
    for (const Case& c : cases) {
        LxString resolved;
        const LxResult result = LxGenTLProducerFiles::Resolve(c.name, resolved);
        EXPECT_EQ(result.GetCode(), c.code) << c.name << ": " << result.GetDescription().str();
        if (result.IsOK()) {
            EXPECT_EQ(resolved.str(), c.path) << c.name;
        }
    }
    LxString resolved;
    // The error has to name the folders searched, so that a user can see where the producer was
    // expected.
    EXPECT_NE(LxGenTLProducerFiles::Resolve("missing", resolved).GetDescription().str().find(folder.Folder()),
              std::string::npos);

    // A copy is a producer of its own, loaded beside the first.
    LxGenTLProducer first, copy;
    ASSERT_TRUE(first.Open(kSoftCti).IsOK());
    // Opened by bare name, which works while the variable set above still points to the temporary
    // folder.
    ASSERT_TRUE(copy.Open("camera").IsOK());
    std::vector<LxGenTLDeviceInfo> devices;
    EXPECT_TRUE(copy.ListDevices(devices).IsOK());
    EXPECT_EQ(devices.size(), 1u);
    LxGenTLProducer broken;
    const LxResult refused = broken.Open("broken");
    // The file is found, so the failure is LOAD_ERROR and not NOT_FOUND. The text after the prefix
    // is left unchecked, as it comes from the attempt to load.
    EXPECT_EQ(refused.GetCode(), LxGenTLResultCode::LOAD_ERROR);
    EXPECT_EQ(refused.GetDescription().str().rfind(
                  "cannot load the producer " + folder.Path("broken.cti") + ": ", 0),
              0u)
        << refused.GetDescription().str();
    EXPECT_FALSE(broken.IsOpen());
}

// The devices library opens GenTL sources like any other, by the producer's name.
TEST(GenTLDevicesLibraryTest, OpensAGenTLSource) {
    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::GenTL("lxgenicam-soft", "SW-0001")).IsOK());
    EXPECT_EQ(device.GetKind(), LxDeviceKind::GenTL);
    EXPECT_EQ(device.GetName().str(), "GenTL device SW-0001 of lxgenicam-soft");
    ASSERT_NE(device.GetGenTLDevice(), nullptr);
    // The getter for another kind of device gives null, so callers can tell by kind or by pointer
    // which device is behind the source.
    EXPECT_EQ(device.GetGevDevice(), nullptr);
    EXPECT_NE(device.GetPort(), nullptr);
    EXPECT_NE(device.GetNodeMap(), nullptr);
    EXPECT_TRUE(device.CheckUsable().IsOK());
    std::vector<uint8_t> description;
    ASSERT_TRUE(device.GetDescription(description).IsOK());
    LxDevice software;
    ASSERT_TRUE(software.Open(LxDeviceSource::SoftwareCamera()).IsOK());
    std::vector<uint8_t> original;
    ASSERT_TRUE(software.GetDescription(original).IsOK());
    // The software camera opened directly serves as the reference: going through the producer must
    // not alter one byte of the description.
    EXPECT_EQ(description, original);
    EXPECT_TRUE(device.TakeTransferError().IsOK());
    EXPECT_TRUE(device.Close().IsOK());

    // Monitor access opens the device for reading only.
    ASSERT_TRUE(device.Open(LxDeviceSource::GenTL("lxgenicam-soft", "", LxGevAccess::Monitor)).IsOK());
    // Without a selector the name leaves out the serial number, compared with "GenTL device
    // SW-0001 of lxgenicam-soft" above.
    EXPECT_EQ(device.GetName().str(), "GenTL device of lxgenicam-soft");
    EXPECT_EQ(device.GetPort()->GetAccessMode(), GenApi::RO);

    // The device is still open from the lines above, and the result concerns the unknown producer,
    // not that state. The expected text stops at "in " because the folders after it vary.
    const LxResult missing = device.Open(LxDeviceSource::GenTL("no-such-producer"));
    EXPECT_EQ(missing.GetCode(), LxResultCode::NOT_FOUND);
    EXPECT_EQ(missing.GetDescription().str().rfind(
                  "cannot open the first device of the GenTL producer no-such-producer: no GenTL producer "
                  "no-such-producer.cti in ",
                  0),
              0u)
        << missing.GetDescription().str();
    // The JSON form has to know the names of the GenTL result codes too, not just their numbers.
    EXPECT_NE(LxResultToJson(LxResult(LxGenTLResultCode::LOAD_ERROR, "x"))
                  .str()
                  .find("\"code_name\":\"LOAD_ERROR\""),
              std::string::npos);
}

// The devices library's acquisition takes a GenTL device's data stream, so that what grabs from a
// GigE Vision camera (the tool, Python, the browser) grabs from any producer too.
TEST(GenTLDevicesLibraryTest, AcquiresThroughTheDataStream) {
    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::GenTL("lxgenicam-soft")).IsOK());
    // The size is set before Start because the features are locked while images are acquired, as
    // the refused write further down shows.
    ASSERT_TRUE(device.GetParameters()->SetIntegerValue("Width", 320).IsOK());
    ASSERT_TRUE(device.GetParameters()->SetIntegerValue("Height", 200).IsOK());
    EXPECT_TRUE(LxAcquisition::Supports(device).IsOK());

    LxAcquisition acquisition;
    LxAcquisitionOptions options;
    options.bufferCount = 3;
    ASSERT_TRUE(acquisition.Open(device, options).IsOK());
    EXPECT_EQ(acquisition.GetName().str(), "stream of the GenTL device of lxgenicam-soft");
    EXPECT_EQ(acquisition.GetTimestampFrequency(), device.GetGenTLDevice()->GetInfo().timestampFrequency);
    EXPECT_GT(acquisition.GetTimestampFrequency(), 0u);
    const LxResult started = acquisition.Start();
    ASSERT_TRUE(started.IsOK()) << started.GetDescription().str();
    // The image format is locked while acquiring.
    EXPECT_FALSE(device.GetParameters()->SetIntegerValue("Width", 64).IsOK());
    // The first identifier is not assumed. Later ones need only rise, so a frame skipped between
    // two grabs does not fail the test.
    uint64_t lastId = 0;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<LxFrame> frame;
        const LxResult grabbed = acquisition.Grab(frame, 2000);
        ASSERT_TRUE(grabbed.IsOK()) << grabbed.GetDescription().str();
        EXPECT_EQ(frame->width, 320u);
        EXPECT_EQ(frame->height, 200u);
        EXPECT_TRUE(frame->IsComplete());
        if (i > 0) {
            EXPECT_GT(frame->frameId, lastId);
        }
        lastId = frame->frameId;
    }
    // No Grab is waiting at this moment, yet the next one returns ABORTED: the interrupt is kept
    // until a Grab meets it. The code is the GigE Vision stream's, so callers handle both kinds
    // alike.
    acquisition.Interrupt();
    std::shared_ptr<LxFrame> none;
    EXPECT_EQ(acquisition.Grab(none, 2000).GetCode(), LxGevStreamResultCode::ABORTED);
    ASSERT_TRUE(acquisition.Stop().IsOK());
    // Stop lifts the lock: the same write that was refused during acquisition now succeeds.
    EXPECT_TRUE(device.GetParameters()->SetIntegerValue("Width", 64).IsOK());

    const LxAcquisitionStatistics statistics = acquisition.GetStatistics();
    // Lower bounds, since more frames may have arrived than the three grabbed. Three frames of 320
    // * 200 at one byte per pixel make 192000 bytes.
    EXPECT_GE(statistics.framesComplete, 3u);
    EXPECT_EQ(statistics.framesIncomplete, 0u);
    EXPECT_GE(statistics.bytes, 3u * 320 * 200);
    EXPECT_GT(statistics.seconds, 0);
    EXPECT_GT(statistics.AverageFramesPerSecond(), 0);
    EXPECT_TRUE(acquisition.Close().IsOK());
}

// A producer without the new-buffer event still opens its device; only its images are refused.
TEST(GenTLDevicesLibraryTest, AProducerWithoutEventsRefusesTheAcquisitionSayingWhy) {
    LxDevice device;
    ASSERT_TRUE(device.Open(LxDeviceSource::GenTL(LxGenTLTest::Fault("no-events"))).IsOK());
    LxAcquisition acquisition;
    // The refusal comes when the acquisition is opened, before Start or any Grab, so a caller
    // learns at once that no images will come. The object must then report itself as not open.
    const LxResult refused = acquisition.Open(device);
    EXPECT_EQ(refused.GetCode(), LxResultCode::NOT_SUPPORTED);
    EXPECT_NE(refused.GetDescription().str().find("no new-buffer event"), std::string::npos)
        << refused.GetDescription().str();
    EXPECT_FALSE(acquisition.IsOpen());
}
