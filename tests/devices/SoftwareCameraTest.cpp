// The built-in software camera as a program sees it through its parameters: values that follow
// from others, user sets, changes refused while it acquires, and its files operated feature by
// feature.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LxDevices.h"
#include "LxGenICam.h"

namespace {

class SoftwareCameraTest : public testing::Test {
protected:
    void SetUp() override {
        const LxResult result = m_camera.Open(LxDeviceSource::SoftwareCamera());
        ASSERT_TRUE(result.IsOK()) << result.GetDescription().str();
        m_parameters = m_camera.GetParameters();
    }
    // Writes name=value pairs in order as texts, as a user would; fails the test at the first
    // refusal.
    void Set(const std::vector<std::pair<const char*, const char*>>& values) {
        for (const auto& value : values) {
            LxGenParameter* parameter = m_parameters->Get(value.first);
            ASSERT_NE(parameter, nullptr) << value.first;
            const LxResult result = parameter->FromString(value.second);
            ASSERT_TRUE(result.IsOK()) << value.first << ": " << result.GetDescription().str();
        }
    }
    std::string Get(const char* name) {
        LxGenParameter* parameter = m_parameters->Get(name);
        if (!parameter)
            return "(none)";
        LxString value;
        const LxResult result = parameter->ToString(value);
        return result.IsOK() ? value.str() : "(" + result.GetDescription().str() + ")";
    }
    LxResult Execute(const char* name) { return m_parameters->ExecuteCommand(name); }

    LxDevice m_camera;
    LxGenParameterArray* m_parameters = nullptr;
};

TEST_F(SoftwareCameraTest, StartsWithItsFirstValues) {
    EXPECT_EQ(Get("DeviceVendorName"), "LxGenICam");
    EXPECT_EQ(Get("DeviceModelName"), "Software Camera");
    EXPECT_EQ(Get("Width"), "640");
    EXPECT_EQ(Get("Height"), "480");
    EXPECT_EQ(Get("PixelFormat"), "Mono8");
    EXPECT_EQ(Get("PayloadSize"), "307200");
    EXPECT_EQ(Get("ExposureTime"), "10000");
    EXPECT_EQ(Get("ReverseX"), "0");
    EXPECT_EQ(Get("TLParamsLocked"), "0");
}

// The payload follows the image size and pixel format; each limit follows the other values.
TEST_F(SoftwareCameraTest, ComputesWhatFollowsFromOtherValues) {
    Set({{"Width", "800"}, {"Height", "600"}, {"PixelFormat", "Mono16"}});
    EXPECT_EQ(Get("PayloadSize"), "960000");
    Set({{"OffsetX", "1120"}});
    int64_t maximum = 0;
    ASSERT_TRUE(m_parameters->GetInteger("Width")->GetMax(maximum).IsOK());
    EXPECT_EQ(maximum, 800);
    ASSERT_TRUE(m_parameters->GetInteger("OffsetY")->GetMax(maximum).IsOK());
    EXPECT_EQ(maximum, 600);
    const LxResult beyond = m_parameters->SetIntegerValue("Width", 816);
    EXPECT_NE(beyond.GetDescription().str().find("must be smaller than or equal to Max 800"),
              std::string::npos)
        << beyond.GetDescription().str();
}

// A user set keeps the image settings and every selector's gain; Default gives the first values
// and cannot be overwritten.
TEST_F(SoftwareCameraTest, UserSetsSaveAndLoad) {
    Set({{"Width", "800"},
         {"ReverseY", "1"},
         {"GainSelector", "Red"},
         {"Gain", "6"},
         {"UserSetSelector", "UserSet1"}});
    ASSERT_TRUE(Execute("UserSetSave").IsOK());
    Set({{"Width", "320"}, {"ReverseY", "0"}, {"Gain", "1"}});
    ASSERT_TRUE(Execute("UserSetLoad").IsOK());
    EXPECT_EQ(Get("Width"), "800");
    EXPECT_EQ(Get("ReverseY"), "1");
    EXPECT_EQ(Get("Gain"), "6");
    Set({{"GainSelector", "Blue"}});
    EXPECT_EQ(Get("Gain"), "0") << "each selector keeps a gain of its own";
    Set({{"UserSetSelector", "UserSet2"}});
    EXPECT_NE(Execute("UserSetLoad").GetDescription().str().find("never saved"), std::string::npos);
    Set({{"UserSetSelector", "Default"}});
    ASSERT_TRUE(Execute("UserSetLoad").IsOK());
    Set({{"GainSelector", "Red"}});
    EXPECT_EQ(Get("Width"), "640");
    EXPECT_EQ(Get("ReverseY"), "0");
    EXPECT_EQ(Get("Gain"), "0");
    EXPECT_NE(
        Execute("UserSetSave").GetDescription().str().find("the Default user set cannot be overwritten"),
        std::string::npos);
}

// As on cameras, TLParamsLocked locks the image format (size, offsets, flips, pixel format) and
// nothing else.
TEST_F(SoftwareCameraTest, TLParamsLockedLocksTheImageFormat) {
    Set({{"TLParamsLocked", "1"}});
    for (const char* name :
         {"Width", "Height", "OffsetX", "OffsetY", "ReverseX", "ReverseY", "PixelFormat"}) {
        EXPECT_FALSE(m_parameters->Get(name)->IsWritable()) << name;
        EXPECT_TRUE(m_parameters->Get(name)->IsReadable()) << name;
    }
    EXPECT_FALSE(m_parameters->SetIntegerValue("Width", 320).IsOK());
    EXPECT_TRUE(m_parameters->Get("ExposureTime")->IsWritable());
    EXPECT_TRUE(m_parameters->Get("Gain")->IsWritable());
    Set({{"TLParamsLocked", "0"}, {"Width", "320"}, {"ReverseX", "1"}});
    EXPECT_EQ(Get("ReverseX"), "1");
}

TEST_F(SoftwareCameraTest, RefusesChangesWhileAcquiring) {
    ASSERT_TRUE(Execute("AcquisitionStart").IsOK());
    const LxResult width = m_parameters->SetIntegerValue("Width", 320);
    EXPECT_NE(width.GetDescription().str().find("Width cannot change while the camera acquires"),
              std::string::npos)
        << width.GetDescription().str();
    EXPECT_NE(m_parameters->SetBooleanValue("ReverseX", true)
                  .GetDescription()
                  .str()
                  .find("ReverseX cannot change while the camera acquires"),
              std::string::npos);
    EXPECT_NE(Execute("UserSetLoad").GetDescription().str().find("cannot be loaded while acquiring"),
              std::string::npos);
    ASSERT_TRUE(Execute("AcquisitionStop").IsOK());
    EXPECT_TRUE(m_parameters->SetIntegerValue("Width", 320).IsOK());
}

TEST_F(SoftwareCameraTest, SoftwareTriggerNeedsTriggerModeOnAndSourceSoftware) {
    EXPECT_NE(Execute("TriggerSoftware").GetDescription().str().find("TriggerMode is Off"),
              std::string::npos);
    Set({{"TriggerMode", "On"}, {"TriggerSource", "Line0"}});
    EXPECT_NE(Execute("TriggerSoftware").GetDescription().str().find("TriggerSource is not Software"),
              std::string::npos);
    Set({{"TriggerSource", "Software"}});
    EXPECT_TRUE(Execute("TriggerSoftware").IsOK());
}

// The file operations, driven feature by feature as a program would.
TEST_F(SoftwareCameraTest, EachFileOperationReportsWhatItDid) {
    const auto openForReading = [this] {
        Set({{"FileSelector", "ReadMe"}, {"FileOperationSelector", "Open"}, {"FileOpenMode", "Read"}});
        ASSERT_TRUE(Execute("FileOperationExecute").IsOK());
        EXPECT_EQ(Get("FileOperationStatus"), "Success");
        Set({{"FileOperationSelector", "Read"}, {"FileAccessOffset", "0"}});
    };
    openForReading();
    // FileOperationResult is read afresh: a kept value would tell of an earlier operation.
    Set({{"FileAccessLength", "10"}});
    ASSERT_TRUE(Execute("FileOperationExecute").IsOK());
    EXPECT_EQ(Get("FileOperationResult"), "10");
    Set({{"FileAccessLength", "7"}});
    ASSERT_TRUE(Execute("FileOperationExecute").IsOK());
    EXPECT_EQ(Get("FileOperationResult"), "7");
    // A read past the end moves nothing.
    Set({{"FileAccessOffset", "60000"}, {"FileAccessLength", "10"}});
    ASSERT_TRUE(Execute("FileOperationExecute").IsOK());
    EXPECT_EQ(Get("FileOperationResult"), "0");
    // A second open of an open file fails.
    Set({{"FileOperationSelector", "Open"}});
    ASSERT_TRUE(Execute("FileOperationExecute").IsOK());
    EXPECT_EQ(Get("FileOperationStatus"), "Failure");
    Set({{"FileOperationSelector", "Close"}});
    ASSERT_TRUE(Execute("FileOperationExecute").IsOK());
    EXPECT_EQ(Get("FileOperationStatus"), "Success");
    // ReadMe may only be read: writing is not offered for it, and is for UserData.
    LxGenEnum* mode = m_parameters->GetEnum("FileOpenMode");
    const LxGenEnumEntry* write = nullptr;
    ASSERT_TRUE(mode->GetEntryByName("Write", &write).IsOK());
    EXPECT_FALSE(write->IsAvailable());
    Set({{"FileSelector", "UserData"}});
    EXPECT_TRUE(write->IsAvailable());
}

// A file written through LxGenFile comes back whole, several transfer buffers long.
TEST_F(SoftwareCameraTest, FilesKeepWhatIsWritten) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 5000; ++i)
        bytes.push_back(static_cast<uint8_t>((i * 7919) & 0xFF));
    LxGenFile file;
    ASSERT_TRUE(file.Open(m_parameters, "UserData", LxGenOpenModeWrite).IsOK());
    int64_t written = 0;
    ASSERT_TRUE(file.Write(bytes.data(), static_cast<int64_t>(bytes.size()), written).IsOK());
    EXPECT_EQ(written, 5000);
    ASSERT_TRUE(file.Close().IsOK());
    EXPECT_EQ(Get("FileSize"), "5000");
    std::vector<uint8_t> read(bytes.size());
    ASSERT_TRUE(file.Open(m_parameters, "UserData", LxGenOpenModeRead).IsOK());
    int64_t count = 0;
    ASSERT_TRUE(file.Read(read.data(), static_cast<int64_t>(read.size()), count).IsOK());
    EXPECT_EQ(count, 5000);
    EXPECT_EQ(read, bytes);
    ASSERT_TRUE(file.Close().IsOK());
    EXPECT_FALSE(LxGenFile::IsWritable(m_parameters, "ReadMe"));
}

}  // namespace
