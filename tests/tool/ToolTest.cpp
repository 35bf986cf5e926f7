// The lxgenicam tool as a script sees it: exit code, standard output, standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "Corpus.h"
#include "ToolRunner.h"

namespace {

const std::string kCamera = LX_SOURCE_DIR "/tests/tool/Camera.xml";

struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // regular expression the whole standard output must contain
    const char* err;  // regular expression standard error must contain
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

class ToolCommandTest : public testing::TestWithParam<ToolCase> {};

TEST_P(ToolCommandTest, ExitCodeAndOutput) {
    const ToolCase& c = GetParam();
    const LxTest::ToolRun run = LxTest::RunTool(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << "stdout:\n" << run.out << "stderr:\n" << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex(c.out))) << "stdout:\n" << run.out;
    EXPECT_TRUE(std::regex_search(run.err, std::regex(c.err))) << "stderr:\n" << run.err;
}

const ToolCase kCases[] = {
    {"Help", {"--help"}, 0, "Commands:\n  tree", "^$"},
    {"CommandHelp", {"get", "--help"}, 0, "usage: lxgenicam \\[device options\\] get NAME", "^$"},
    {"NoArgumentsPrintsVersion", {}, 0, "^lxgenicam [0-9]", "^$"},
    {"UnknownCommand", {"frobnicate"}, 2, "^$", "unknown command 'frobnicate'"},
    {"UnknownOption", {"--camera", "x", "tree"}, 2, "^$", "unknown option '--camera'"},
    {"OptionWithoutValue", {"--xml"}, 2, "^$", "option --xml needs a value"},
    {"MemoryWithoutXml", {"--memory", "image.bin", "tree"}, 2, "^$", "--memory needs --xml"},
    {"XmlAndGev", {"--xml", kCamera, "--gev", "127.0.0.1", "tree"}, 2, "^$", "either --xml or --gev"},
    {"MissingDescription",
     {"--xml", "/nonexistent/Camera.xml", "tree"},
     1,
     "^$",
     "cannot load the description"},
    {"Tree",
     {"--xml", kCamera, "tree"},
     0,
     "^Root\n  ImageFormatControl\n    Width +integer +RW  0\n    PixelFormat +enumeration +RW  Mono8\n"
     "    Gain +float +RW  0\n  AcquisitionStart +command +WO\n$",
     "^$"},
    {"TreeBadVisibility",
     {"--xml", kCamera, "tree", "--visibility", "wizard"},
     2,
     "^$",
     "unknown visibility"},
    {"GetPrintsJustTheValues", {"--xml", kCamera, "get", "Width", "PixelFormat"}, 0, "^0\nMono8\n$", "^$"},
    {"GetUnknownFeature",
     {"--xml", kCamera, "get", "Width", "Nothing"},
     1,
     "^0\n$",
     "no feature named Nothing"},
    {"SetInRange", {"--xml", kCamera, "set", "Width=640", "PixelFormat=Mono16"}, 0, "^$", "^$"},
    {"SetBeyondMaximum",
     {"--xml", kCamera, "set", "Width=5000"},
     1,
     "^$",
     "Width: .*Value 5000 must be smaller than or equal to Max 4096"},
    {"SetWithoutValue", {"--xml", kCamera, "set", "Width"}, 2, "^$", "expected NAME=VALUE"},
    {"ExecCommand", {"--xml", kCamera, "exec", "AcquisitionStart"}, 0, "^$", "^$"},
    {"ExecNotACommand", {"--xml", kCamera, "exec", "Width"}, 1, "^$", "not a command"},
    {"InfoInteger",
     {"--xml", kCamera, "info", "Width"},
     0,
     "name: +Width\nkind: +integer\n(.*\n)*access: +RW\n(.*\n)*minimum: +16\nmaximum: +4096\nincrement: "
     "+16\n",
     "^$"},
    {"InfoEnumeration", {"--xml", kCamera, "info", "PixelFormat"}, 0, "entries: +Mono8=0 Mono16=1\n", "^$"},
    {"InfoUnknown", {"--xml", kCamera, "info", "Nothing"}, 1, "^$", "no feature named Nothing"},
    // The built-in software camera, the device without a device option.
    {"Demo",
     {"demo"},
     0,
     "built-in software camera(.*\n)*Root\n  DeviceControl\n    DeviceVendorName +string +RO  LxGenICam\n",
     "^$"},
    {"DemoTakesNoDevice", {"--xml", kCamera, "demo"}, 2, "^$", "give no device option"},
    {"SoftwareCameraValues",
     {"get", "DeviceModelName", "Width", "PayloadSize", "TLParamsLocked"},
     0,
     "^Software Camera\n640\n307200\n0\n$",
     "^$"},
    {"SoftwareCameraDependentMaximum", {"info", "OffsetX"}, 0, "maximum: +1280\n", "^$"},
    {"InfoSaysWhyNotWritable", {"info", "PayloadSize"}, 0, "\naccess: +RO\nnot writable: +read-only\n", "^$"},
    {"SoftwareCameraRangeCheck",
     {"set", "Width=1936"},
     1,
     "^$",
     "Value 1936 must be smaller than or equal to Max 1920"},
    {"SoftwareCameraDefaultUserSetIsFixed",
     {"exec", "UserSetSave"},
     1,
     "^$",
     "the Default user set cannot be overwritten"},
    {"SoftwareCameraFiles", {"files"}, 0, "^UserData  rw\nReadMe  r-\n$", "^$"},
    {"SoftwareCameraReadOnlyFile", {"file", "put", kCamera, "ReadMe"}, 1, "^$", "ReadMe cannot be written"},
    {"SoftwareCameraUnknownFile",
     {"file", "get", "Nothing", "/tmp/nothing"},
     1,
     "^$",
     "no file named Nothing"},
    {"FileWrongUse", {"file", "copy", "a", "b"}, 2, "^$", "expected 'get NAME LOCAL'"},
    // grab: wrong use, and devices without a stream (no file is written: the folder does not exist).
    {"GrabZeroFrames", {"grab", "-n", "0"}, 2, "^$", "-n needs a number of frames of at least 1, not '0'"},
    {"GrabFramesWithoutNumber", {"grab", "-n"}, 2, "^$", "option -n needs a value"},
    {"GrabNegativeTimeout",
     {"grab", "--timeout", "-1"},
     2,
     "^$",
     "--timeout needs seconds above 0, not '-1'"},
    {"GrabStrayArgument", {"grab", "frames"}, 2, "^$", "unexpected argument 'frames'"},
    {"GrabOneNameForMany",
     {"grab", "-n", "2", "-o", "/nonexistent/f.png"},
     2,
     "^$",
     "more than one frame needs a %d in the file name pattern"},
    {"GrabOtherConversion",
     {"grab", "-o", "/nonexistent/%s.png"},
     2,
     "^$",
     "may hold only %d \\(as in %03d\\) and %%"},
    {"GrabTwoNumbers", {"grab", "-o", "/nonexistent/%d-%d.png"}, 2, "^$", "more than one %d"},
    {"GrabUnknownFormat",
     {"grab", "-o", "/nonexistent/%d.jpg"},
     2,
     "^$",
     "must end in .png, .pgm, .ppm or .raw"},
    {"GrabSoftwareCamera",
     {"grab", "-o", "/nonexistent/f%d.png"},
     1,
     "^$",
     "^lxgenicam: cannot acquire images from the software camera: it simulates the features of a camera, not "
     "its "
     "sensor, and has no image stream\n$"},
    {"GrabSoftwareCameraSetsFeaturesFirst",
     {"grab", "-o", "/nonexistent/f%d.png", "Width=1936"},
     1,
     "^$",
     "Value 1936 must be smaller than or equal to Max 1920"},
    {"GrabDescription",
     {"--xml", kCamera, "grab", "-o", "/nonexistent/f%d.png"},
     1,
     "^$",
     "cannot acquire images from the description .*Camera.xml: a description over memory has registers but "
     "no "
     "image stream"},
    {"XmlOfTheSoftwareCamera", {"xml"}, 0, "ModelName=\"SoftwareCamera\" VendorName=\"LxGenICam\"", "^$"},
    {"XmlToStandardOutput", {"--xml", kCamera, "xml"}, 0, "^<\\?xml .*\n(.*\n)*</RegisterDescription>", "^$"},
};

INSTANTIATE_TEST_SUITE_P(Commands, ToolCommandTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ToolCase>& info) {
                             return std::string(info.param.name);
                         });

// Writes within one run are seen by later reads of the same run, and a register image gives the
// memory device its starting values.
TEST(ToolDeviceTest, MemoryImageGivesStartingValues) {
    char path[] = "/tmp/lxgenicam-image-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::vector<unsigned char> image(0x110, 0);
    image[0x102] = 0x01;  // Width register, big-endian: 0x00000140 = 320
    image[0x103] = 0x40;
    image[0x107] = 1;  // PixelFormat Mono16
    ASSERT_EQ(write(fd, image.data(), image.size()), static_cast<ssize_t>(image.size()));
    close(fd);
    const LxTest::ToolRun run =
        LxTest::RunTool({"--xml", kCamera, "--memory", path, "get", "Width", "PixelFormat"});
    std::remove(path);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "320\nMono16\n");

    const LxTest::ToolRun missing =
        LxTest::RunTool({"--xml", kCamera, "--memory", "/nonexistent/image", "tree"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot read the memory image"), std::string::npos) << missing.err;
}

TEST(ToolDeviceTest, XmlToFileKeepsTheRetrievedBytes) {
    char path[] = "/tmp/lxgenicam-xml-out-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const LxTest::ToolRun run = LxTest::RunTool({"--xml", kCamera, "xml", path});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::ifstream written(path, std::ios::binary), original(kCamera, std::ios::binary);
    const std::string writtenText((std::istreambuf_iterator<char>(written)),
                                  std::istreambuf_iterator<char>());
    const std::string originalText((std::istreambuf_iterator<char>(original)),
                                   std::istreambuf_iterator<char>());
    std::remove(path);
    EXPECT_EQ(writtenText, originalText);
}

// Commands of one run share the device: what set writes, get reads and save keeps, and load
// brings back what was saved.
TEST(ToolDeviceTest, RunSharesTheDeviceBetweenCommands) {
    char path[] = "/tmp/lxgenicam-settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const std::string file = path;
    const LxTest::ToolRun run = LxTest::RunTool({"--xml", kCamera, "run"},
                                                "set Width=640 PixelFormat=Mono16\n"
                                                "# a comment, then a blank line\n\n"
                                                "save " +
                                                    file +
                                                    "\n"
                                                    "set Width=320 PixelFormat=Mono8\n"
                                                    "get Width\n"
                                                    "load '" +
                                                    file +
                                                    "'\n"
                                                    "get Width PixelFormat\n");
    std::remove(path);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "320\n640\nMono16\n");

    const LxTest::ToolRun failing = LxTest::RunTool({"--xml", kCamera, "run"}, "set Width=5000\nget Width\n");
    EXPECT_EQ(failing.exitCode, 1);
    EXPECT_EQ(failing.out, "") << "the run goes on after a failure";
    const LxTest::ToolRun unknown = LxTest::RunTool({"--xml", kCamera, "run"}, "get Width\nfly away\n");
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_NE(unknown.err.find("line 2: unknown command 'fly'"), std::string::npos) << unknown.err;
}

TEST(ToolDeviceTest, LoadReportsRecordsThatCannotBeRestored) {
    char path[] = "/tmp/lxgenicam-settings-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string records = "Width\t5000\nNoSuchFeature\t1\nPixelFormat\tMono16\n";
    ASSERT_EQ(write(fd, records.data(), records.size()), static_cast<ssize_t>(records.size()));
    close(fd);
    const LxTest::ToolRun run =
        LxTest::RunTool({"--xml", kCamera, "run"}, std::string("load ") + path + "\nget PixelFormat\n");
    std::remove(path);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "") << "a load with problems fails the run";
    EXPECT_NE(run.err.find("not restored"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("NoSuchFeature"), std::string::npos) << run.err;
}

// While TLParamsLocked is set, the software camera's image format cannot change, and info says why.
TEST(ToolSoftwareCameraTest, TLParamsLockedLocksTheImageFormat) {
    const LxTest::ToolRun locked =
        LxTest::RunTool({"run"}, "set TLParamsLocked=1\ninfo Width\nset Width=320\n");
    EXPECT_EQ(locked.exitCode, 1);
    EXPECT_TRUE(
        std::regex_search(locked.out, std::regex("\naccess: +RO\nnot writable: +locked by TLParamsLocked\n")))
        << locked.out;
    const LxTest::ToolRun unlocked =
        LxTest::RunTool({"run"}, "set TLParamsLocked=1\nset TLParamsLocked=0 Width=320\nget Width\n");
    EXPECT_EQ(unlocked.exitCode, 0) << unlocked.err;
    EXPECT_EQ(unlocked.out, "320\n");
}

// Files put onto the software camera come back whole with file get, several transfer buffers
// long; the camera's own behaviour is tested beside it, in tests/devices.
TEST(ToolSoftwareCameraTest, FilesSurviveARoundTrip) {
    char directory[] = "/tmp/lxgenicam-files-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string original = std::string(directory) + "/original.bin";
    const std::string copy = std::string(directory) + "/copy.bin";
    std::string bytes;
    for (int i = 0; i < 5000; ++i)  // several times the device's transfer buffer
        bytes += static_cast<char>((i * 7919) & 0xFF);
    std::ofstream(original, std::ios::binary) << bytes;
    const LxTest::ToolRun files = LxTest::RunTool(
        {"run"}, "file put " + original + " UserData\nfile get UserData " + copy + "\nget FileSize\n");
    EXPECT_EQ(files.exitCode, 0) << files.err;
    EXPECT_EQ(files.out, "5000\n");
    EXPECT_EQ(files.err, "") << "no progress bar when standard error is not a terminal";
    std::ifstream copied(copy, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(copied)), std::istreambuf_iterator<char>()), bytes);
    std::remove(original.c_str());
    std::remove(copy.c_str());
    rmdir(directory);
}

// Every real description lists its tree, and a feature of it can be described.
TEST(ToolDeviceTest, CorpusDescriptionsListTheirTree) {
    const std::vector<std::string> files = LxTest::CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " LX_CORPUS_DIR;
    for (const std::string& file : files) {
        const LxTest::ToolRun tree = LxTest::RunTool({"--xml", file, "tree", "--visibility", "invisible"});
        EXPECT_EQ(tree.exitCode, 0) << file << ": " << tree.err;
        EXPECT_EQ(tree.out.compare(0, 5, "Root\n"), 0) << file;
        EXPECT_EQ(tree.err, "") << file;
        char settings[] = "/tmp/lxgenicam-corpus-settings-XXXXXX";
        const int fd = mkstemp(settings);
        ASSERT_GE(fd, 0);
        close(fd);
        const LxTest::ToolRun saved = LxTest::RunTool({"--xml", file, "save", settings});
        std::remove(settings);
        EXPECT_EQ(saved.exitCode, 0) << file << ": " << saved.err;
        const LxTest::ToolRun info = LxTest::RunTool({"--xml", file, "info", "DeviceVendorName"});
        EXPECT_EQ(info.exitCode, 0) << file << ": " << info.err;
        EXPECT_TRUE(std::regex_search(info.out, std::regex("\nkind: +string\n"))) << file << ":\n"
                                                                                  << info.out;
    }
}

}  // namespace
