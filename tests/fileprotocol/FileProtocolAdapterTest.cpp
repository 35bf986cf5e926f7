#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Corpus.h"
#include "FileDevice.h"
#include "GenApi/GenApi.h"

using namespace GenApi;
using LxTest::FileDevice;

namespace {

constexpr int64_t kBufferLength = 16;

std::string Pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(i * 7 + 3);
    return text;
}

class FileProtocolAdapterTest : public ::testing::Test {
protected:
    explicit FileProtocolAdapterTest(int64_t maxAccessLength = 0x7FFFFFFF)
        : device(kBufferLength), maxAccessLength(maxAccessLength) {}

    void SetUp() override {
        ref._LoadXMLFromString(LxTest::FileDeviceXml(kBufferLength, maxAccessLength).c_str());
        ASSERT_TRUE(ref._Connect(&device));
        ASSERT_TRUE(adapter.attach(ref._Ptr));
    }

    // Writes the whole text to the file in one call, between an open and a close.
    std::streamsize WriteFile(const char* file, const std::string& text) {
        EXPECT_TRUE(adapter.openFile(file, std::ios::out));
        std::streamsize written =
            adapter.write(text.data(), 0, static_cast<std::streamsize>(text.size()), file);
        EXPECT_TRUE(adapter.closeFile(file));
        return written;
    }

    // Reads length bytes from the offset, between an open and a close.
    std::string ReadFile(const char* file, int64_t offset, std::streamsize length) {
        std::string text(static_cast<size_t>(length), '\0');
        EXPECT_TRUE(adapter.openFile(file, std::ios::in));
        std::streamsize got = adapter.read(&text[0], offset, length, file);
        EXPECT_TRUE(adapter.closeFile(file));
        text.resize(static_cast<size_t>(std::max<std::streamsize>(got, 0)));
        return text;
    }

    int Count(int operation) const {
        return static_cast<int>(std::count(device.operations.begin(), device.operations.end(), operation));
    }

    FileDevice device;
    int64_t maxAccessLength;
    CNodeMapRef ref;
    FileProtocolAdapter adapter;
};

TEST_F(FileProtocolAdapterTest, WritesAndReadsBackFilesOfAnySize) {
    // Sizes around the buffer length: one byte, one buffer, a buffer and a byte, many buffers.
    for (size_t size : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(100), size_t(1000)}) {
        SCOPED_TRACE(size);
        device.operations.clear();
        std::string text = Pattern(size);
        EXPECT_EQ(WriteFile("UserFile", text), static_cast<std::streamsize>(size));
        EXPECT_EQ(device.Text(0), text);
        int pieces = static_cast<int>((size + kBufferLength - 1) / kBufferLength);
        EXPECT_EQ(Count(FileDevice::kWrite), pieces);

        EXPECT_EQ(ReadFile("UserFile", 0, static_cast<std::streamsize>(size)), text);
        EXPECT_EQ(Count(FileDevice::kRead), pieces);
    }
}

TEST_F(FileProtocolAdapterTest, ReadsFromAnOffsetAndStopsAtTheEndOfTheFile) {
    // ReadOnlyFile holds 50 bytes "abc...".
    EXPECT_EQ(ReadFile("ReadOnlyFile", 10, 10), device.Text(1).substr(10, 10));
    EXPECT_EQ(ReadFile("ReadOnlyFile", 45, 20), device.Text(1).substr(45));
    EXPECT_EQ(ReadFile("ReadOnlyFile", 50, 20), "");
    EXPECT_EQ(ReadFile("ReadOnlyFile", 1000, 20), "");
    // The whole file in pieces of the buffer length, the last one short.
    EXPECT_EQ(ReadFile("ReadOnlyFile", 0, 64), device.Text(1));
}

TEST_F(FileProtocolAdapterTest, ADeviceThatClaimsMoreThanAskedMovesOnlyWhatWasAsked) {
    // The device claims 4 bytes more than it moved with every piece.
    device.claimsExtra = 4;
    for (std::streamsize length : {std::streamsize(10), std::streamsize(16), std::streamsize(40)}) {
        SCOPED_TRACE(length);
        std::string written = Pattern(static_cast<size_t>(length));
        EXPECT_EQ(WriteFile("UserFile", written), length);
        EXPECT_EQ(device.Text(0), written);
        std::string text(static_cast<size_t>(length) + 8, '#');
        ASSERT_TRUE(adapter.openFile("UserFile", std::ios::in));
        EXPECT_EQ(adapter.read(&text[0], 0, length, "UserFile"), length);
        ASSERT_TRUE(adapter.closeFile("UserFile"));
        EXPECT_EQ(text, written + "########");
    }
}

TEST_F(FileProtocolAdapterTest, OpensOnlyWhatTheDeviceAndTheDescriptionAllow) {
    struct Case {
        const char* file;
        std::ios_base::openmode mode;
        bool opened;
        bool deviceAsked;
    };
    const Case cases[] = {
        {"UserFile", std::ios::in, true, true},
        {"UserFile", std::ios::out | std::ios::binary, true, true},
        {"UserFile", std::ios::in | std::ios::out, true, true},
        {"ReadOnlyFile", std::ios::in, true, true},
        {"ReadOnlyFile", std::ios::out, false, true},  // the device answers Failure
        {"Hidden", std::ios::in, false, false},        // the entry is not available
        {"NoSuchFile", std::ios::in, false, false},
        {nullptr, std::ios::in, false, false},
        {"UserFile", std::ios::binary, false, false},  // neither reading nor writing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "null") + " " + std::to_string(int(c.mode)));
        device.operations.clear();
        EXPECT_EQ(adapter.openFile(c.file, c.mode), c.opened);
        EXPECT_EQ(Count(FileDevice::kOpen), c.deviceAsked ? 1 : 0);
        if (c.opened) {
            EXPECT_TRUE(adapter.closeFile(c.file));
        }
    }
    // The open mode follows the stream flags.
    ASSERT_TRUE(adapter.openFile("UserFile", std::ios::in | std::ios::out));
    EXPECT_EQ(device.files[0].mode, FileDevice::kModeReadWrite);
}

TEST_F(FileProtocolAdapterTest, AFailedStatusEndsTheOperation) {
    // Closing a file that is not open: the device answers FileNotOpen.
    EXPECT_FALSE(adapter.closeFile("UserFile"));
    EXPECT_FALSE(adapter.closeFile("Hidden"));

    // Reading or writing a file that is not open moves nothing.
    char bytes[32] = {};
    EXPECT_EQ(adapter.read(bytes, 0, 10, "ReadOnlyFile"), 0);
    EXPECT_EQ(adapter.write(bytes, 0, 10, "UserFile"), 0);

    // Writing to a file opened for reading, reading one opened for writing.
    ASSERT_TRUE(adapter.openFile("ReadOnlyFile", std::ios::in));
    EXPECT_EQ(adapter.write(bytes, 0, 10, "ReadOnlyFile"), 0);
    ASSERT_TRUE(adapter.closeFile("ReadOnlyFile"));
    ASSERT_TRUE(adapter.openFile("UserFile", std::ios::out));
    EXPECT_EQ(adapter.read(bytes, 0, 10, "UserFile"), 0);
    ASSERT_TRUE(adapter.closeFile("UserFile"));
}

TEST_F(FileProtocolAdapterTest, AFailureInTheMiddleKeepsWhatWasMoved) {
    // Two pieces go through, the third fails: with a status the description knows, and with one
    // it does not.
    for (uint32_t status : {uint32_t(FileDevice::kFailure), uint32_t(FileDevice::kUnknownStatus)}) {
        SCOPED_TRACE(status);
        device.failureStatus = status;
        std::string text = Pattern(100);
        ASSERT_TRUE(adapter.openFile("UserFile", std::ios::out));
        device.dataOperationsBeforeFailure = 2;
        EXPECT_EQ(adapter.write(text.data(), 0, 100, "UserFile"), 2 * kBufferLength);
        EXPECT_EQ(device.Text(0), text.substr(0, 2 * kBufferLength));
        ASSERT_TRUE(adapter.closeFile("UserFile"));

        device.dataOperationsBeforeFailure = -1;
        WriteFile("UserFile", text);
        device.dataOperationsBeforeFailure = 2;
        std::string back(100, '\0');
        ASSERT_TRUE(adapter.openFile("UserFile", std::ios::in));
        EXPECT_EQ(adapter.read(&back[0], 0, 100, "UserFile"), 2 * kBufferLength);
        EXPECT_EQ(back.substr(0, 2 * kBufferLength), text.substr(0, 2 * kBufferLength));
        ASSERT_TRUE(adapter.closeFile("UserFile"));
        device.dataOperationsBeforeFailure = -1;
    }
}

TEST_F(FileProtocolAdapterTest, AShortWriteEndsTheTransfer) {
    device.files[0].capacity = 40;
    std::string text = Pattern(100);
    device.operations.clear();
    EXPECT_EQ(WriteFile("UserFile", text), 40);
    EXPECT_EQ(device.Text(0), text.substr(0, 40));
    EXPECT_EQ(Count(FileDevice::kWrite), 3) << "16 + 16 + 8 of 16: no further piece";
}

TEST_F(FileProtocolAdapterTest, WaitsUntilTheCommandIsDone) {
    device.busyReads = 3;
    std::string text = Pattern(40);
    EXPECT_EQ(WriteFile("UserFile", text), 40);
    EXPECT_EQ(ReadFile("UserFile", 0, 40), text);
    // Open, three pieces and Close, twice; each polled until its fourth read of the command.
    EXPECT_EQ(device.executeReads, 10 * 4);
}

TEST_F(FileProtocolAdapterTest, RefusesArgumentsThatMoveNothing) {
    char bytes[8] = {};
    ASSERT_TRUE(adapter.openFile("UserFile", std::ios::out));
    device.operations.clear();
    EXPECT_EQ(adapter.write(bytes, 0, 0, "UserFile"), 0);
    EXPECT_EQ(adapter.write(bytes, -1, 8, "UserFile"), 0);
    EXPECT_EQ(adapter.write(nullptr, 0, 8, "UserFile"), 0);
    EXPECT_EQ(adapter.write(bytes, 0, 8, "NoSuchFile"), 0);
    EXPECT_EQ(adapter.read(bytes, 0, -5, "UserFile"), 0);
    EXPECT_TRUE(device.operations.empty());
}

class LimitedAccessLengthTest : public FileProtocolAdapterTest {
protected:
    LimitedAccessLengthTest() : FileProtocolAdapterTest(6) {}
};

TEST_F(LimitedAccessLengthTest, PiecesNeverExceedFileAccessLengthsMaximum) {
    std::string text = Pattern(40);
    device.operations.clear();
    EXPECT_EQ(WriteFile("UserFile", text), 40);
    EXPECT_EQ(Count(FileDevice::kWrite), 7);
    EXPECT_EQ(ReadFile("UserFile", 0, 40), text);
    EXPECT_EQ(device.Text(0), text);
}

TEST(FileProtocolAdapterPadding, PiecesArePaddedWithZerosToWholeWordsWhereTheBufferHasRoom) {
    struct Case {
        int64_t bufferLength;
        int64_t maxAccessLength;
        size_t size;
        std::vector<size_t> pieces;   // bytes of the file in each piece
        std::vector<size_t> written;  // bytes written to the buffer for each piece
    };
    const Case cases[] = {
        {16, 0x7FFFFFFF, 5, {5}, {8}},
        {16, 0x7FFFFFFF, 16, {16}, {16}},
        {16, 0x7FFFFFFF, 21, {16, 5}, {16, 8}},
        {16, 6, 13, {6, 6, 1}, {8, 8, 4}},
        {18, 0x7FFFFFFF, 17, {17}, {17}},  // no room for a whole last word
        {18, 0x7FFFFFFF, 31, {18, 13}, {18, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bufferLength << " " << c.maxAccessLength << " " << c.size);
        FileDevice device(c.bufferLength);
        CNodeMapRef ref;
        ref._LoadXMLFromString(LxTest::FileDeviceXml(c.bufferLength, c.maxAccessLength).c_str());
        ASSERT_TRUE(ref._Connect(&device));
        FileProtocolAdapter adapter;
        ASSERT_TRUE(adapter.attach(ref._Ptr));
        // What the buffer held before must not show through the padding.
        std::fill_n(device.memory.begin() + FileDevice::kBuffer, c.bufferLength, uint8_t(0xEE));
        std::string text = Pattern(c.size);
        ASSERT_TRUE(adapter.openFile("UserFile", std::ios::out));
        EXPECT_EQ(adapter.write(text.data(), 0, static_cast<std::streamsize>(c.size), "UserFile"),
                  static_cast<std::streamsize>(c.size));
        ASSERT_TRUE(adapter.closeFile("UserFile"));
        EXPECT_EQ(device.Text(0), text);
        ASSERT_EQ(device.bufferWrites.size(), c.pieces.size());
        size_t at = 0;
        for (size_t i = 0; i < c.pieces.size(); ++i) {
            std::vector<uint8_t> expected(text.begin() + at, text.begin() + at + c.pieces[i]);
            expected.resize(c.written[i], 0);
            EXPECT_EQ(device.bufferWrites[i], expected) << "piece " << i;
            at += c.pieces[i];
        }
    }
}

TEST(FileProtocolAdapterAttach, NeedsEveryFeatureWithItsInterface) {
    FileProtocolAdapter adapter;
    char bytes[4] = {};
    EXPECT_FALSE(adapter.openFile("UserFile", std::ios::in)) << "bound to nothing";
    EXPECT_EQ(adapter.read(bytes, 0, 4, "UserFile"), 0);
    EXPECT_FALSE(adapter.attach(nullptr));

    const std::string complete = LxTest::FileDeviceXml(kBufferLength);
    // Renames every occurrence of a name: the node and the references to it.
    auto rename = [](std::string xml, const std::string& from, const std::string& to) {
        for (size_t at = 0; (at = xml.find(from, at)) != std::string::npos; at += to.size())
            xml.replace(at, from.size(), to);
        return xml;
    };
    auto without = [&](const std::string& feature) {
        std::string xml = rename(complete, "\"" + feature + "\"", "\"" + feature + "Missing\"");
        return rename(xml, ">" + feature + "<", ">" + feature + "Missing<");
    };
    std::vector<std::string> descriptions;
    for (const char* feature :
         {"FileSelector", "FileOperationSelector", "FileOperationExecute", "FileOpenMode", "FileAccessOffset",
          "FileAccessLength", "FileAccessBuffer", "FileOperationStatus", "FileOperationResult"})
        descriptions.push_back(without(feature));
    // A buffer that is an integer, not a register.
    std::string integerBuffer = without("FileAccessBuffer");
    integerBuffer.insert(integerBuffer.find("</RegisterDescription>"),
                         "<Integer Name=\"FileAccessBuffer\"><Value>0</Value></Integer>\n");
    descriptions.push_back(integerBuffer);
    for (const std::string& xml : descriptions) {
        ASSERT_NE(xml, complete);
        CNodeMapRef ref;
        ref._LoadXMLFromString(xml.c_str());
        EXPECT_FALSE(adapter.attach(ref._Ptr));
        EXPECT_FALSE(adapter.openFile("UserFile", std::ios::in)) << "a failed attach binds nothing";
    }

    // FileSize is not needed.
    CNodeMapRef ref;
    ref._LoadXMLFromString(without("FileSize").c_str());
    EXPECT_TRUE(adapter.attach(ref._Ptr));
}

TEST(FileProtocolAdapterAttach, FindsFileAccessInRealDescriptions) {
    const std::vector<std::string> files = LxTest::CorpusFiles();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << LX_CORPUS_DIR;
    int withFiles = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        CNodeMapRef ref;
        try {
            ref._LoadXMLFromFile(file.c_str());
        } catch (const GenICam::GenericException& e) {
            continue;  // loading is the engine tests' concern
        }
        bool hasBuffer = dynamic_cast<IRegister*>(ref._GetNode("FileAccessBuffer")) != nullptr;
        FileProtocolAdapter adapter;
        EXPECT_EQ(adapter.attach(ref._Ptr), hasBuffer);
        withFiles += hasBuffer;
    }
    EXPECT_GT(withFiles, 0);
}

}  // namespace
