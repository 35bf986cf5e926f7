// Files on a device through LxGenFile: listing and queries, opening, block transfers at a running
// position, copies to and from local files, and what a refusing or failing device leaves behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FileAccessDevice.h"
#include "LxGenICam.h"
#include "QoUtilsLib/FileReplacement.h"
#include "TempFolder.h"
#include "TestSupport.h"

using fileaccess_test::DeviceFile;
using fileaccess_test::DeviceShape;
using fileaccess_test::FileAccessDevice;
using LxTest::FileDevice;
using testing_support::LogCapture;

namespace {

std::string Pattern(size_t size, unsigned seed = 1) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 131 + seed * 7 + i / 251) & 0xFF);
    return text;
}

// Larger than the transfer buffer and than one copy step, and no multiple of either.
const size_t kLargeSize = 10007;

std::vector<DeviceFile> StandardFiles() {
    return {
        {"ReadOnly", Pattern(100), true, false},
        {"WriteOnly", "", false, true},
        {"Both", Pattern(kLargeSize, 2), true, true},
    };
}

std::vector<std::string> Items(const LxStringList& list) {
    std::vector<std::string> items;
    for (const LxString& item : list)
        items.push_back(item.str());
    return items;
}

using LocalFolder = LxTest::TempFolder;

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string ReadLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteLocal(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::pair<int64_t, int64_t> Progress(LxGenFile& file) {
    int64_t done = -1, total = -1;
    EXPECT_EQ(file.GetProgress(done, total), LxResultCode::OK);
    return {done, total};
}

void ExpectResult(const LxResult& result, int32_t code, const std::string& description) {
    EXPECT_EQ(result.GetCode(), code) << result.GetDescription().str();
    EXPECT_EQ(result.GetDescription().str(), description);
}

TEST(FileQueries, ListAndAccessOfTheDevicesFiles) {
    FileAccessDevice device(StandardFiles());
    LxGenParameterArray* array = device.Array();
    EXPECT_TRUE(LxGenFile::IsSupported(array));

    LxStringList files;
    files.Add("left over");
    LxGenFile::GetFiles(array, files);
    // Entries the device does not offer are left out.
    EXPECT_EQ(Items(files), (std::vector<std::string>{"ReadOnly", "WriteOnly", "Both"}));

    struct Row {
        const char* name;
        bool readable;
        bool writable;
    };
    const Row rows[] = {
        {"ReadOnly", true, false},     {"WriteOnly", false, true},      {"Both", true, true},
        {"Unavailable", false, false}, {"Unimplemented", false, false}, {"NoSuchFile", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LxGenFile::IsReadable(array, row.name), row.readable);
        EXPECT_EQ(LxGenFile::IsWritable(array, row.name), row.writable);
    }
}

TEST(FileQueries, AnUnknownFileIsLoggedAsAWarning) {
    FileAccessDevice device(StandardFiles());
    LogCapture log;
    EXPECT_FALSE(LxGenFile::IsReadable(device.Array(), "NoSuchFile"));
    ASSERT_EQ(log.Count(), 1u);
    const QoUtilsLib::LogRecord record = log.Records().front();
    EXPECT_EQ(record.level, QoUtilsLib::LOG_WARNING);
    EXPECT_EQ(record.function, "LxGenICamLib::GenFile::IsAccessModeAvailable");
    EXPECT_EQ(record.message.rfind("GenApi exception: ", 0), 0u) << record.message;
}

TEST(FileQueries, ArraysWithoutFileAccess) {
    // A node map without the file access features, one with a file selector only, an array
    // that was never built, and none at all.
    const std::string header = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Plain" VendorName="Test" StandardNameSpace="None"
    SchemaMajorVersion="1" SchemaMinorVersion="1" SchemaSubMinorVersion="0"
    MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Category Name="Root"><pFeature>Width</pFeature></Category>
  <Integer Name="Width"><Value>640</Value></Integer>
)";
    const std::string selectorOnly =
        "<Enumeration Name=\"FileSelector\"><EnumEntry Name=\"Log\"><Value>0</Value></EnumEntry>"
        "<Value>0</Value></Enumeration>";
    struct Row {
        const char* what;
        std::string xml;  // empty: no node map
        std::vector<std::string> files;
    };
    const Row rows[] = {
        {"no file access", header + "</RegisterDescription>", {}},
        {"a file selector only", header + selectorOnly + "</RegisterDescription>", {"Log"}},
        {"never built", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        GenApi::CNodeMapRef nodeMap;
        LxGenParameterArray array;
        if (!row.xml.empty()) {
            nodeMap._LoadXMLFromString(row.xml.c_str());
            LxGenICamLib::GenParameterArrayManager::Build(&array, nodeMap._Ptr, nullptr);
        }
        EXPECT_FALSE(LxGenFile::IsSupported(&array));
        LxStringList files;
        files.Add("left over");
        LxGenFile::GetFiles(&array, files);
        EXPECT_EQ(Items(files), row.files);
        EXPECT_FALSE(LxGenFile::IsReadable(&array, "Log"));
        LxGenFile file;
        ExpectResult(file.Open(&array, "Log", LxGenOpenModeRead), LxResultCode::NOT_SUPPORTED,
                     "Files not supported by this node map");
        EXPECT_FALSE(file.IsOpened());
    }
}

TEST(FileQueries, ANullArrayIsRefused) {
    LxGenFile file;  // the engine is prepared before the log is watched
    LogCapture log;
    LxStringList files;
    files.Add("left over");
    LxGenFile::GetFiles(nullptr, files);
    EXPECT_EQ(files.GetSize(), 0u);
    EXPECT_FALSE(LxGenFile::IsSupported(nullptr));
    EXPECT_FALSE(LxGenFile::IsReadable(nullptr, "Both"));
    EXPECT_FALSE(LxGenFile::IsWritable(nullptr, "Both"));
    ExpectResult(file.Open(nullptr, "Both", LxGenOpenModeRead), LxResultCode::INVALID_PARAMETER,
                 "Parameter array pointer NULL");
    EXPECT_FALSE(file.IsOpened());
    EXPECT_EQ(log.Count(), 5u);
}

TEST(FileOpen, RefusedOpensLeaveTheObjectClosed) {
    FileAccessDevice device(StandardFiles());
    struct Row {
        const char* name;
        int mode;
        int32_t code;
        const char* message;
    };
    const Row rows[] = {
        {"Both", 2, LxResultCode::INVALID_PARAMETER, "Requested access mode does not exist"},
        {"Both", -1, LxResultCode::INVALID_PARAMETER, "Requested access mode does not exist"},
        {"NoSuchFile", LxGenOpenModeRead, LxResultCode::NOT_FOUND, "File not found"},
        // The description does not offer the mode for the file.
        {"WriteOnly", LxGenOpenModeRead, LxResultCode::GENERIC_ERROR, "Open file operation failed"},
        {"ReadOnly", LxGenOpenModeWrite, LxResultCode::GENERIC_ERROR, "Open file operation failed"},
        {"Unavailable", LxGenOpenModeRead, LxResultCode::GENERIC_ERROR, "Open file operation failed"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.mode));
        LxGenFile file;
        ExpectResult(file.Open(device.Array(), row.name, static_cast<LxGenOpenMode>(row.mode)), row.code,
                     row.message);
        EXPECT_FALSE(file.IsOpened());
        EXPECT_EQ(file.Close(), LxResultCode::STATE_ERROR);
    }
    EXPECT_EQ(device.Count(FileDevice::kOpen), 0);
}

TEST(FileOpen, TheDeviceRefusingToOpen) {
    // The description allows writing, the device says no.
    std::vector<DeviceFile> files = {{"Locked", "", true, true}};
    FileAccessDevice device(files);
    device.port.files[0].writable = false;
    LxGenFile file;
    ExpectResult(file.Open(device.Array(), "Locked", LxGenOpenModeWrite), LxResultCode::GENERIC_ERROR,
                 "Open file operation failed");
    EXPECT_FALSE(file.IsOpened());
    EXPECT_EQ(device.Count(FileDevice::kOpen), 1);
}

TEST(FileOpen, OperationsRefusedInEachState) {
    FileAccessDevice device(StandardFiles());
    LocalFolder folder;
    const std::string local = folder.Path("local.bin");
    const std::string notRead = "File either not opened or opened as write-only. Cannot read";
    const std::string notWritten = "File either not opened or opened as read-only. Cannot write";
    char buffer[8] = {};
    int64_t count = -1;

    LxGenFile file;
    ExpectResult(file.Close(), LxResultCode::STATE_ERROR, "File not opened. Cannot close");
    ExpectResult(file.Read(buffer, 8, count), LxResultCode::STATE_ERROR, notRead);
    EXPECT_EQ(count, 0);
    ExpectResult(file.Write(buffer, 8, count), LxResultCode::STATE_ERROR, notWritten);
    ExpectResult(file.ReadTo(local), LxResultCode::STATE_ERROR, notRead);
    ExpectResult(file.WriteFrom(local), LxResultCode::STATE_ERROR, notWritten);
    LxString status = "untouched";
    ExpectResult(file.GetStatus(status), LxResultCode::STATE_ERROR, "File not opened. Cannot get status");
    EXPECT_EQ(status, "untouched");

    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    ExpectResult(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::STATE_ERROR,
                 "File already opened. Close before opening again");
    ExpectResult(file.Write(buffer, 8, count), LxResultCode::STATE_ERROR, notWritten);
    ExpectResult(file.WriteFrom(local), LxResultCode::STATE_ERROR, notWritten);
    ASSERT_EQ(file.Close(), LxResultCode::OK);

    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeWrite), LxResultCode::OK);
    ExpectResult(file.Read(buffer, 8, count), LxResultCode::STATE_ERROR, notRead);
    ExpectResult(file.ReadTo(local), LxResultCode::STATE_ERROR, notRead);
    ASSERT_EQ(file.Close(), LxResultCode::OK);
    EXPECT_FALSE(Exists(local)) << "a refused copy creates no local file";
    EXPECT_EQ(device.Count(FileDevice::kRead) + device.Count(FileDevice::kWrite), 0);
}

TEST(FileBlocks, ReadsContinueWhereThePreviousEnded) {
    FileAccessDevice device(StandardFiles());
    const std::string content = device.Content("Both");
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    // Blocks of ten, then blocks larger than the transfer buffer, to the end and beyond.
    std::string got;
    std::vector<char> buffer(1000);
    int64_t count = -1;
    for (int64_t length : {10, 10, 1000}) {
        ASSERT_EQ(file.Read(buffer.data(), length, count), LxResultCode::OK);
        EXPECT_EQ(count, length);
        got.append(buffer.data(), static_cast<size_t>(count));
    }
    EXPECT_EQ(got, content.substr(0, 1020));
    while (file.Read(buffer.data(), 1000, count).IsOK() && count > 0)
        got.append(buffer.data(), static_cast<size_t>(count));
    EXPECT_EQ(got, content);
    // At the end: OK, nothing read.
    ASSERT_EQ(file.Read(buffer.data(), 1000, count), LxResultCode::OK);
    EXPECT_EQ(count, 0);
    LxString status;
    ASSERT_EQ(file.GetStatus(status), LxResultCode::OK);
    EXPECT_EQ(status, "Success");
    // Opening again starts at the beginning.
    ASSERT_EQ(file.Close(), LxResultCode::OK);
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    ASSERT_EQ(file.Read(buffer.data(), 10, count), LxResultCode::OK);
    EXPECT_EQ(std::string(buffer.data(), 10), content.substr(0, 10));
    // Progress belongs to whole-file copies only.
    EXPECT_EQ(Progress(file), std::make_pair(int64_t{0}, int64_t{100}));
}

TEST(FileBlocks, WritesContinueWhereThePreviousEnded) {
    FileAccessDevice device(StandardFiles());
    const std::string content = Pattern(300, 5);
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "WriteOnly", LxGenOpenModeWrite), LxResultCode::OK);
    int64_t count = -1;
    size_t at = 0;
    for (size_t length : {size_t(10), size_t(10), size_t(280)}) {
        ASSERT_EQ(file.Write(content.data() + at, static_cast<int64_t>(length), count), LxResultCode::OK);
        EXPECT_EQ(count, static_cast<int64_t>(length));
        at += length;
    }
    ASSERT_EQ(file.Write(content.data(), 0, count), LxResultCode::OK);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(file.Close(), LxResultCode::OK);
    EXPECT_EQ(device.Content("WriteOnly"), content);
}

TEST(FileBlocks, BadBuffersAreRefused) {
    FileAccessDevice device(StandardFiles());
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    char buffer[4];
    int64_t count = -1;
    EXPECT_EQ(file.Read(nullptr, 4, count), LxResultCode::INVALID_PARAMETER);
    EXPECT_EQ(file.Read(buffer, -1, count), LxResultCode::INVALID_PARAMETER);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(device.Count(FileDevice::kRead), 0);
}

TEST(FileBlocks, ADeviceThatTakesLessThanItWasGiven) {
    FileAccessDevice device(StandardFiles());
    device.LimitCapacity("WriteOnly", 50);
    const std::string content = Pattern(120, 3);
    LocalFolder folder;
    const std::string local = folder.Path("source.bin");
    WriteLocal(local, content);

    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "WriteOnly", LxGenOpenModeWrite), LxResultCode::OK);
    int64_t count = -1;
    // A short block write is no error: the caller compares the count.
    ASSERT_EQ(file.Write(content.data(), 120, count), LxResultCode::OK);
    EXPECT_EQ(count, 50);
    ASSERT_EQ(file.Close(), LxResultCode::OK);

    ASSERT_EQ(file.Open(device.Array(), "WriteOnly", LxGenOpenModeWrite), LxResultCode::OK);
    ExpectResult(file.WriteFrom(local), LxResultCode::WRITE_INCOMPLETE, "Could not write all bytes.");
    EXPECT_EQ(Progress(file), std::make_pair(int64_t{50}, int64_t{120}));
    EXPECT_EQ(device.Content("WriteOnly"), content.substr(0, 50));
}

TEST(FileBlocks, AFailureOfTheNodeMapIsKeptAsLastError) {
    FileAccessDevice device(StandardFiles());
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    EXPECT_TRUE(file.GetLastErrorMessage().IsEmpty());
    device.port.throwAfterDataOperations = 0;
    char buffer[16];
    int64_t count = -1;
    LxResult result = file.Read(buffer, 16, count);
    EXPECT_EQ(result, LxResultCode::GENAPI_EXCEPTION);
    const std::string description = file.GetLastErrorMessage().str();
    EXPECT_NE(description.find("The device stopped answering"), std::string::npos) << description;
    EXPECT_EQ(result.GetDescription().str(), "GenApi exception: " + description);
    EXPECT_EQ(count, 0);
}

// Whole-file copies, with and without a file size on the device.
class FileCopy : public ::testing::TestWithParam<bool> {
protected:
    FileCopy() : device(StandardFiles(), DeviceShape{32, GetParam()}) {}
    FileAccessDevice device;
    LocalFolder folder;
};

TEST_P(FileCopy, ReadToCopiesTheWholeFile) {
    const bool sized = GetParam();
    const std::string local = folder.Path("copy.bin");
    WriteLocal(local, std::string(20000, 'x'));  // replaced, not overwritten in part
    LxGenFile file;
    std::vector<std::pair<int64_t, int64_t>> during;
    device.port.onDataOperation = [&] { during.push_back(Progress(file)); };
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    LxResult result = file.ReadTo(local);
    ASSERT_TRUE(result.IsOK()) << result.GetDescription().str();
    EXPECT_EQ(ReadLocal(local), device.Content("Both"));
    ASSERT_FALSE(during.empty());
    const int64_t size = static_cast<int64_t>(kLargeSize);
    if (sized) {
        EXPECT_EQ(during.front(), std::make_pair(int64_t{0}, size));
        for (size_t i = 1; i < during.size(); ++i)
            EXPECT_LE(during[i - 1].first, during[i].first);
        EXPECT_EQ(Progress(file), std::make_pair(size, size));
    } else {
        for (const auto& progress : during)
            EXPECT_EQ(progress, std::make_pair(int64_t{50}, int64_t{100}));
        EXPECT_EQ(Progress(file), std::make_pair(int64_t{50}, int64_t{100}));
    }
    // The rest of a file after blocks already read.
    ASSERT_EQ(file.Close(), LxResultCode::OK);
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    std::vector<char> buffer(5000);
    int64_t count = 0;
    ASSERT_EQ(file.Read(buffer.data(), 5000, count), LxResultCode::OK);
    ASSERT_TRUE(file.ReadTo(local).IsOK());
    EXPECT_EQ(ReadLocal(local), device.Content("Both").substr(5000));
}

TEST_P(FileCopy, WriteFromCopiesTheWholeLocalFile) {
    const std::string content = Pattern(kLargeSize, 9);
    const std::string local = folder.Path("source.bin");
    WriteLocal(local, content);
    LxGenFile file;
    std::vector<int64_t> done;
    device.port.onDataOperation = [&] { done.push_back(Progress(file).first); };
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeWrite), LxResultCode::OK);
    LxResult result = file.WriteFrom(local);
    ASSERT_TRUE(result.IsOK()) << result.GetDescription().str();
    EXPECT_EQ(Progress(file), std::make_pair(int64_t(kLargeSize), int64_t(kLargeSize)));
    ASSERT_FALSE(done.empty());
    EXPECT_EQ(done.front(), 0);
    EXPECT_LT(done.back(), int64_t(kLargeSize));
    ASSERT_EQ(file.Close(), LxResultCode::OK);
    EXPECT_EQ(device.Content("Both"), content);

    // An empty local file writes nothing.
    const std::string empty = folder.Path("empty.bin");
    WriteLocal(empty, "");
    ASSERT_EQ(file.Open(device.Array(), "WriteOnly", LxGenOpenModeWrite), LxResultCode::OK);
    device.port.operations.clear();
    ASSERT_EQ(file.WriteFrom(empty), LxResultCode::OK);
    EXPECT_EQ(Progress(file), std::make_pair(int64_t{0}, int64_t{0}));
    EXPECT_EQ(device.Count(FileDevice::kWrite), 0);
}

TEST_P(FileCopy, LocalFilesThatCannotBeUsed) {
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    const std::string missingFolder = folder.Folder() + "/missing/copy.bin";
    ExpectResult(file.ReadTo(missingFolder), LxResultCode::CANNOT_OPEN_FILE, "Could not open local file");
    ExpectResult(file.ReadTo(folder.Folder()), LxResultCode::CANNOT_OPEN_FILE, "Could not open local file");
    ASSERT_EQ(file.Close(), LxResultCode::OK);

    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeWrite), LxResultCode::OK);
    ExpectResult(file.WriteFrom(folder.Folder() + "/absent.bin"), LxResultCode::GENERIC_ERROR,
                 "Could not open local file");
    ExpectResult(file.WriteFrom(folder.Folder()), LxResultCode::GENERIC_ERROR, "Could not open local file");
}

TEST_P(FileCopy, ALocalFileThatCannotTakeTheCopy) {
    if (!Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    ExpectResult(file.ReadTo("/dev/full"), LxResultCode::GENERIC_ERROR, "Could not write local file");
    EXPECT_TRUE(Exists("/dev/full")) << "only regular files are removed";
}

// The local file is replaced only by a complete copy: a device that fails in the middle leaves
// the earlier copy as it was, and no part of the new one.
TEST_P(FileCopy, ADeviceFailingInTheMiddleLeavesTheEarlierCopy) {
    struct Row {
        const char* what;
        std::function<void(fileaccess_test::FaultyFileDevice&)> fault;
        int32_t code;
    };
    const Row rows[] = {
        {"status", [](fileaccess_test::FaultyFileDevice& d) { d.dataOperationsBeforeFailure = 40; },
         LxResultCode::GENERIC_ERROR},
        {"exception", [](fileaccess_test::FaultyFileDevice& d) { d.throwAfterDataOperations = 40; },
         LxResultCode::GENAPI_EXCEPTION},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string local = folder.Path("copy.bin");
        WriteLocal(local, "an older copy");
        device.port.dataOperationsBeforeFailure = -1;
        device.port.throwAfterDataOperations = -1;
        LxGenFile file;
        ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
        row.fault(device.port);
        LogCapture log;
        LxResult result = file.ReadTo(local);
        EXPECT_EQ(result, row.code) << result.GetDescription().str();
        EXPECT_EQ(ReadLocal(local), "an older copy");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"copy.bin"});
        // The copy still reports that it ended.
        bool ended = false;
        for (const QoUtilsLib::LogRecord& record : log.Records())
            ended = ended || record.message.rfind("Read local file from GenICamfile (", 0) == 0;
        EXPECT_TRUE(ended);
        if (row.code == LxResultCode::GENAPI_EXCEPTION) {
            EXPECT_EQ(result.GetDescription(), file.GetLastErrorMessage());
            std::string logged = "GenApi exception: " + file.GetLastErrorMessage().str();
            ASSERT_NE(log.Find(logged), nullptr);
            EXPECT_EQ(log.Find(logged)->level, QoUtilsLib::LOG_ERROR);
        }
        device.port.dataOperationsBeforeFailure = -1;
        device.port.throwAfterDataOperations = -1;
        ASSERT_EQ(file.Close(), LxResultCode::OK);
    }

    // Writing: the device keeps what it took; the copy says it is incomplete.
    const std::string source = folder.Path("source.bin");
    WriteLocal(source, Pattern(kLargeSize, 4));
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeWrite), LxResultCode::OK);
    device.port.dataOperationsBeforeFailure = 40;
    ExpectResult(file.WriteFrom(source), LxResultCode::WRITE_INCOMPLETE, "Could not write all bytes.");
    EXPECT_EQ(Progress(file).first, 40 * 32);
    device.port.dataOperationsBeforeFailure = -1;
    device.port.throwAfterDataOperations = 0;
    EXPECT_EQ(file.WriteFrom(source), LxResultCode::GENAPI_EXCEPTION);
    device.port.throwAfterDataOperations = -1;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutFileSize, FileCopy, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "FileSize" : "NoFileSize";
                         });

// What a device answers about its own operations is checked: a copy from a device that claims
// more than it was asked for, or a size it does not keep to, ends with a clear error at once, and
// the earlier local copy stays as it was.
TEST(FileFaults, ACopyFromADeviceThatLiesEndsWithAClearError) {
    using Faulty = fileaccess_test::FaultyFileDevice;
    const auto claiming = [](uint32_t claimed) {
        return [claimed](Faulty& d, uint32_t operation, uint32_t) {
            if (operation == FileDevice::kRead)
                d.Put32(FileDevice::kResult, claimed);
        };
    };
    // Every read a success of the whole length asked, past any end.
    const auto endless = [](Faulty& d, uint32_t operation, uint32_t length) {
        if (operation == FileDevice::kRead) {
            d.Put32(FileDevice::kStatus, FileDevice::kSuccess);
            d.Put32(FileDevice::kResult, length);
        }
    };
    struct Row {
        const char* what;
        DeviceShape shape;
        std::string content;
        int64_t toldSize;
        std::function<void(Faulty&, uint32_t, uint32_t)> answer;
        int32_t code;
        std::string message;  // the start of the description
        size_t copied;        // bytes of the copy when it succeeds
    };
    const Row rows[] = {
        {"more bytes than asked", DeviceShape{32, true}, Pattern(100), -1, claiming(4096),
         LxResultCode::GENERIC_ERROR, "Device fault: FileOperationResult is 4096 for a read of 32 bytes", 0},
        {"far more bytes than asked", DeviceShape{32, false}, Pattern(100), -1, claiming(0xFFFFFFFFu),
         LxResultCode::GENERIC_ERROR,
         "Device fault: FileOperationResult is 4294967295 for a read of 32 bytes", 0},
        {"a size it does not give", DeviceShape{32, true}, "", 100, nullptr, LxResultCode::GENERIC_ERROR,
         "The device ended the file after 0 of its 100 bytes", 0},
        {"a size it gives only in part", DeviceShape{32, true}, Pattern(40), 100, nullptr,
         LxResultCode::GENERIC_ERROR, "The device ended the file after 40 of its 100 bytes", 0},
        {"a size beyond its offsets", DeviceShape{32, true, 1 << 20}, Pattern(100), 0xFFFFFFFFu, endless,
         LxResultCode::GENERIC_ERROR, "Device fault: FileSize is 4294967295, beyond the 1048608 bytes", 0},
        {"reads past the end, with a size", DeviceShape{32, true, 1 << 20}, Pattern(100), 1000, endless,
         LxResultCode::OK, "", 1000},
        {"reads past the end, without a size", DeviceShape{32, false, 4096}, Pattern(100), -1, endless,
         LxResultCode::GENAPI_EXCEPTION, "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileAccessDevice device({{"Lying", row.content, true, true}}, row.shape);
        device.port.toldFileSize = row.toldSize;
        // A copy that would not end on its own meets a device that stops answering instead.
        device.port.throwAfterDataOperations = 1000;
        LocalFolder folder;
        const std::string local = folder.Path("copy.bin");
        WriteLocal(local, "an older copy");
        LxGenFile file;
        ASSERT_EQ(file.Open(device.Array(), "Lying", LxGenOpenModeRead), LxResultCode::OK);
        device.port.afterDataOperation = row.answer;
        const LxResult result = file.ReadTo(local);
        device.port.afterDataOperation = nullptr;
        EXPECT_EQ(result.GetCode(), row.code) << result.GetDescription().str();
        EXPECT_EQ(result.GetDescription().str().rfind(row.message, 0), 0u) << result.GetDescription().str();
        if (row.code == LxResultCode::OK)
            EXPECT_EQ(ReadLocal(local).size(), row.copied);
        else
            EXPECT_EQ(ReadLocal(local), "an older copy");
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"copy.bin"});
        EXPECT_LE(device.Count(FileDevice::kRead), 200) << "the copy went on after the fault";
    }
}

TEST(FileFaults, ADeviceThatClaimsMoreThanItWasGivenOrAskedIsAFault) {
    struct Row {
        const char* what;
        bool writing;
        bool whole;  // WriteFrom or ReadTo, else one block
        const char* message;
    };
    const Row rows[] = {
        {"a block read", false, false,
         "Device fault: FileOperationResult is 4294967295 for a read of 32 bytes"},
        {"a block write", true, false,
         "Device fault: FileOperationResult is 4294967295 for a write of 32 bytes"},
        {"a whole file written", true, true,
         "Device fault: FileOperationResult is 4294967295 for a write of 32 bytes"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FileAccessDevice device(StandardFiles());
        LocalFolder folder;
        const std::string source = folder.Path("source.bin");
        WriteLocal(source, Pattern(100));
        LxGenFile file;
        ASSERT_EQ(file.Open(device.Array(), "Both", row.writing ? LxGenOpenModeWrite : LxGenOpenModeRead),
                  LxResultCode::OK);
        device.port.afterDataOperation = [](fileaccess_test::FaultyFileDevice& d, uint32_t, uint32_t) {
            d.Put32(FileDevice::kResult, 0xFFFFFFFFu);
        };
        std::vector<char> buffer(100);
        int64_t count = -1;
        const LxResult result = row.whole     ? file.WriteFrom(source)
                                : row.writing ? file.Write(buffer.data(), 100, count)
                                              : file.Read(buffer.data(), 100, count);
        device.port.afterDataOperation = nullptr;
        EXPECT_EQ(result.GetCode(), LxResultCode::GENERIC_ERROR) << result.GetDescription().str();
        EXPECT_EQ(result.GetDescription().str(), row.message);
        if (!row.whole) {
            EXPECT_EQ(count, 0);
        }
        EXPECT_EQ(device.Count(row.writing ? FileDevice::kWrite : FileDevice::kRead), 1);
    }
}

// Killed in the middle of a copy, the tool would leave what the folder holds then: the earlier
// copy, and no part of the new one under any name.
TEST(FileCopyInPlace, WhileACopyRunsTheEarlierCopyStandsAlone) {
    FileAccessDevice device(StandardFiles());
    LocalFolder folder;
    const std::string local = folder.Path("copy.bin");
    WriteLocal(local, "an older copy");
    QoUtilsLib::FileReplacement probe(folder.Path("probe"));
    ASSERT_TRUE(probe.Open());
    const bool unnamed = probe.IsUnnamed();
    probe.Discard();
    if (!unnamed)
        GTEST_SKIP() << "the file system of " << folder.Folder() << " has no files without a name";
    std::vector<std::vector<std::string>> entries;
    std::vector<std::string> contents;
    device.port.onDataOperation = [&] {
        entries.push_back(folder.Entries());
        contents.push_back(ReadLocal(local));
    };
    LxGenFile file;
    ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    ASSERT_EQ(file.ReadTo(local), LxResultCode::OK);
    ASSERT_FALSE(entries.empty());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i], std::vector<std::string>{"copy.bin"}) << "operation " << i;
        EXPECT_EQ(contents[i], "an older copy") << "operation " << i;
    }
    EXPECT_EQ(ReadLocal(local), device.Content("Both"));
}

TEST(FileClose, ACloseTheDeviceRefusesKeepsTheFileOpen) {
    FileAccessDevice device(StandardFiles());
    LogCapture log;
    {
        LxGenFile file;
        ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
        device.port.refuseClose = true;
        ExpectResult(file.Close(), LxResultCode::GENERIC_ERROR, "Close file operation failed");
        EXPECT_TRUE(file.IsOpened());
        char buffer[8];
        int64_t count = 0;
        EXPECT_EQ(file.Read(buffer, 8, count), LxResultCode::OK);
        EXPECT_EQ(count, 8);
        EXPECT_EQ(device.Count(FileDevice::kClose), 1);
        EXPECT_EQ(log.Find("GenICam file still opened in destructor, closing"), nullptr);
    }
    // The destructor warned and tried once more.
    const QoUtilsLib::LogRecord* warning = log.Find("GenICam file still opened in destructor, closing");
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->level, QoUtilsLib::LOG_WARNING);
    EXPECT_EQ(device.Count(FileDevice::kClose), 2);
}

TEST(FileClose, TheDestructorClosesAnOpenFile) {
    FileAccessDevice device(StandardFiles());
    {
        LxGenFile file;
        ASSERT_EQ(file.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
    }
    EXPECT_EQ(device.Count(FileDevice::kClose), 1);
    EXPECT_FALSE(device.port.files[2].open);
    // A fresh object opens it again: the device file was closed.
    LxGenFile again;
    EXPECT_EQ(again.Open(device.Array(), "Both", LxGenOpenModeRead), LxResultCode::OK);
}

TEST(FileUpdates, TransfersDoNotReportTheirChanges) {
    FileAccessDevice device(StandardFiles());
    LxGenParameterArray* array = device.Array();
    testing_support::RecordingSink sink;
    const char* watched[] = {"FileAccessOffset", "FileAccessLength", "FileOperationSelector", "FileSelector"};
    for (const char* name : watched)
        ASSERT_EQ(array->Get(name)->RegisterEventSink(&sink), LxResultCode::OK) << name;
    array->Get("FileAccessOffset")->SetUpdatesEnabled(false);

    LocalFolder folder;
    LxGenFile file;
    ASSERT_EQ(file.Open(array, "Both", LxGenOpenModeRead), LxResultCode::OK);
    sink.calls.clear();
    char buffer[100];
    int64_t count = 0;
    ASSERT_EQ(file.Read(buffer, 100, count), LxResultCode::OK);
    ASSERT_EQ(file.ReadTo(folder.Path("copy.bin")), LxResultCode::OK);
    EXPECT_TRUE(sink.calls.empty());
    // Switched on afterwards, whatever they were before.
    for (const char* name : watched)
        EXPECT_TRUE(array->Get(name)->GetUpdatesEnabled()) << name;
    ASSERT_EQ(array->SetIntegerValue("FileAccessOffset", 4), LxResultCode::OK);
    EXPECT_FALSE(sink.calls.empty());
    for (const char* name : watched)
        array->Get(name)->UnregisterEventSink(&sink);
}

TEST(FileLog, OperationsSayWhatTheyDo) {
    FileAccessDevice device(StandardFiles());
    LxGenFile file;
    LogCapture log;
    ASSERT_EQ(file.Open(device.Array(), "ReadOnly", LxGenOpenModeRead), LxResultCode::OK);
    char buffer[10];
    int64_t count = 0;
    ASSERT_EQ(file.Read(buffer, 10, count), LxResultCode::OK);
    ASSERT_EQ(file.Close(), LxResultCode::OK);
    ExpectResult(file.Close(), LxResultCode::STATE_ERROR, "File not opened. Cannot close");
    std::vector<std::pair<std::string, std::string>> lines;
    for (const QoUtilsLib::LogRecord& record : log.Records()) {
        EXPECT_EQ(record.file, "Libraries/LxGenICam/GenFile");
        EXPECT_EQ(record.channel, "LxGenICamLib");
        lines.emplace_back(record.function, record.message.substr(0, record.message.find(" (")));
    }
    EXPECT_EQ(lines, (std::vector<std::pair<std::string, std::string>>{
                         {"LxGenICamLib::GenFile::Open", "Opening GenICam file: ReadOnly"},
                         {"LxGenICamLib::GenFile::Read", "Reading 10 bytes from GenICam file"},
                         {"LxGenICamLib::GenFile::Read", "Read 10 bytes from GenICam file"},
                         {"LxGenICamLib::GenFile::Close", "Closing GenICam file"},
                         {"LxGenICamLib::GenFile::Close", "File not opened. Cannot close"},
                     }));
}

}  // namespace
