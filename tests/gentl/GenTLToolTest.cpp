// The tool on GenTL producers: producers and their devices listed, --gentl PRODUCER[:DEVICE]
// opening a device by the producer's name or path and the device's identifier or serial, and
// the failures of each, as the user sees them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "GenTLTestSupport.h"
#include "TempFolder.h"
#include "ToolRunner.h"

using LxGenTLTest::Fault;
using LxGenTLTest::kSoftCti;
using LxGenTLTest::ScopedEnv;
using LxTest::RunTool;

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The line of the text that starts with that.
std::string Line(const std::string& text, const std::string& start) {
    size_t at = text.rfind("\n" + start);
    at = text.compare(0, start.size(), start) == 0 ? 0 : at == std::string::npos ? at : at + 1;
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

// Whether the line holds the cells, in order, each apart from the next.
bool HasCells(const std::string& line, const std::vector<std::string>& cells) {
    size_t at = 0;
    for (const std::string& cell : cells) {
        at = line.find("  " + cell, at);
        if (at == std::string::npos)
            return false;
        at += cell.size();
    }
    return true;
}

TEST(GenTLToolTest, ProducersListsWhatEachSaysOrWhyItDoesNotLoad) {
    ScopedEnv path("GENICAM_GENTL64_PATH", LX_FAULTS_DIR);
    const LxTest::ToolRun run = RunTool({"producers"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Has(run.out, "PRODUCER")) << run.out;
    EXPECT_TRUE(HasCells(Line(run.out, kSoftCti),
                         {"LxGenICam", "Software camera producer", "1.0.0", "Custom", "1.6"}))
        << run.out;
    EXPECT_TRUE(Has(Line(run.out, Fault("init-fails")),
                    "GCInitLib failed: GC_ERR_ERROR (-1001): no licence for this machine"))
        << run.out;
    EXPECT_TRUE(
        Has(Line(run.out, Fault("missing-function")), "lacks the mandatory GenTL functions IFOpenDevice"))
        << run.out;
    // The folder of the variable comes first.
    EXPECT_LT(run.out.find(Fault("init-fails")), run.out.find(kSoftCti));
}

TEST(GenTLToolTest, ProducersListsDevicesWhenAsked) {
    ScopedEnv path("GENICAM_GENTL64_PATH", nullptr);
    const LxTest::ToolRun run = RunTool({"producers", "--devices"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(HasCells(Line(run.out, kSoftCti + std::string("  SoftwareCamera0")),
                         {"LxGenICam", "Software Camera", "SW-0001", "ReadWrite"}))
        << run.out;
    EXPECT_EQ(RunTool({"producers", "--bogus"}).exitCode, 2);
}

struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // part of standard output, or of standard error when it failed
};

class GenTLToolCommandTest : public testing::TestWithParam<ToolCase> {};

TEST_P(GenTLToolCommandTest, RunsOnTheGenTLDevice) {
    const ToolCase& c = GetParam();
    const LxTest::ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_TRUE(Has(c.exitCode == 0 ? run.out : run.err, c.out)) << run.out << run.err;
}

const ToolCase kToolCases[] = {
    {"ByName", {"--gentl", "lxgenicam-soft", "get", "Width", "DeviceVendorName"}, 0, "640\nLxGenICam\n"},
    {"BySerial", {"--gentl", "lxgenicam-soft:SW-0001", "get", "DeviceModelName"}, 0, "Software Camera\n"},
    {"ByPathAndIdentifier",
     {"--gentl", std::string(kSoftCti) + ":SoftwareCamera0", "get", "Height"},
     0,
     "480\n"},
    {"Description", {"--gentl", "lxgenicam-soft", "xml"}, 0, "<?xml"},
    {"UnknownDevice",
     {"--gentl", "lxgenicam-soft:nothing", "get", "Width"},
     1,
     "lxgenicam: cannot open the device nothing of the GenTL producer lxgenicam-soft: no device of "},
    {"UnknownProducer",
     {"--gentl", "no-such-producer", "get", "Width"},
     1,
     "no GenTL producer no-such-producer.cti in "},
    {"ProducerThatDoesNotStart",
     {"--gentl", Fault("init-fails"), "get", "Width"},
     1,
     "no licence for this machine"},
    {"WithAnotherDeviceOption",
     {"--gentl", "lxgenicam-soft", "--gev", "127.0.0.1", "get", "Width"},
     2,
     "give only one of --xml, --gev, --serial and --gentl"},
};

INSTANTIATE_TEST_SUITE_P(Commands, GenTLToolCommandTest, testing::ValuesIn(kToolCases),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(GenTLToolTest, ARunKeepsTheDeviceOpenBetweenCommands) {
    const LxTest::ToolRun run = RunTool({"--gentl", "lxgenicam-soft", "run"},
                                        "set Width=320\nget PayloadSize\nexec AcquisitionStart\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "153600\n");
}

}  // namespace

namespace {

// grab takes a producer's data stream as it takes a GigE Vision camera's.
TEST(GenTLToolTest, GrabWritesFramesOfTheProducersDevice) {
    LxTest::TempFolder folder;
    const std::string pattern = folder.Path("frame%d.pgm");
    const LxTest::ToolRun run =
        RunTool({"--gentl", "lxgenicam-soft", "grab", "-n", "2", "-o", pattern, "Width=64", "Height=48"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (const char* name : {"frame0.pgm", "frame1.pgm"}) {
        std::ifstream file(folder.Path(name), std::ios::binary);
        std::string magic, size;
        file >> magic >> size;
        EXPECT_EQ(magic, "P5") << name;
        EXPECT_EQ(size, "64") << name;
    }
}

}  // namespace
