// The parameter array over a port with stacked reads: what building it, a refresh and a prefetch
// read, and the register cache policy by call and by LXGENICAM_REGISTER_CACHE.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "GenApi/GenApi.h"
#include "LxGenParameters.h"
#include "TestPorts.h"
#include "TestSupport.h"

using LxGenICamLib::GenParameterArrayManager;
using testing_support::Description;
using testing_support::LogCapture;
using testing_support::RecordingSink;

namespace {

constexpr int kFeatures = 20;

// Twenty integers implemented as one register says, which may not be cached; a polled register
// that may not be cached either; the vendor name.
std::string Body() {
    std::string root =
        "<Category Name=\"Root\"><pFeature>DeviceVendorName</pFeature><pFeature>Temperature</pFeature>";
    std::string nodes;
    for (int i = 0; i < kFeatures; ++i) {
        const std::string name = "F" + std::to_string(i);
        root += "<pFeature>" + name + "</pFeature>";
        nodes += "<Integer Name=\"" + name + "\"><pIsImplemented>Implemented</pIsImplemented><pValue>" +
                 name + "Reg</pValue></Integer>\n<IntReg Name=\"" + name + "Reg\"><Address>" +
                 std::to_string(0x100 + 4 * i) +
                 "</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>\n";
    }
    return root + "</Category>\n" + nodes +
           R"(<IntReg Name="Implemented"><Address>0x10</Address><Length>4</Length><AccessMode>RO</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable></IntReg>
  <IntReg Name="Temperature"><Address>0x40</Address><Length>4</Length><AccessMode>RO</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable><PollingTime>1</PollingTime></IntReg>
  <StringReg Name="DeviceVendorName"><Address>0x0</Address><Length>16</Length><AccessMode>RO</AccessMode>
    <pPort>Device</pPort></StringReg>)";
}

template <class Port>
class Camera {
public:
    Camera() {
        port.PutText(0, "Vendor");
        port.Put32(0x10, 1);
        port.Put32(0x40, 36);
        for (int i = 0; i < kFeatures; ++i)
            port.Put32(0x100 + 4 * i, 100 + i);
        ref._LoadXMLFromString(Description(Body()));
        ref._Connect(&port);
        GenParameterArrayManager::Build(&array, ref._Ptr, &port);
    }
    ~Camera() { GenParameterArrayManager::Clear(&array); }

    Port port;
    GenApi::CNodeMapRef ref;
    LxGenParameterArray array;
};

using StackedCamera = Camera<LxTest::StackedMemoryPort>;

int64_t Value(LxGenParameterArray& array, const char* name) {
    int64_t value = -1;
    EXPECT_TRUE(array.GetIntegerValue(name, value).IsOK()) << name;
    return value;
}

// The access mode of every feature comes from one register that may not be cached: building reads
// it once, with or without stacked reads, and only the stacked port reads it ahead.
TEST(BatchReadBuild, ReadsEachRegisterOnce) {
    StackedCamera stacked;
    EXPECT_EQ(stacked.array.GetCount(), static_cast<uint32_t>(kFeatures + 2));
    EXPECT_EQ(stacked.port.stackedReads, 1);
    EXPECT_EQ(stacked.port.stackedEntries, 1u);
    EXPECT_EQ(stacked.port.singleReads, 1);  // the vendor name, for the factory mode
    Camera<LxTest::MemoryPort> plain;
    EXPECT_EQ(plain.array.GetCount(), static_cast<uint32_t>(kFeatures + 2));
    EXPECT_EQ(plain.port.reads, 2);
}

TEST(BatchReadPrefetch, ReadsTheNamedParametersAhead) {
    StackedCamera camera;
    const int singles = camera.port.singleReads;
    LxStringList names;
    names.Add("F3");
    names.Add("F4");
    names.Add("NoSuchFeature");
    EXPECT_TRUE(camera.array.Prefetch(names).IsOK());
    EXPECT_EQ(camera.port.stackedReads, 3);  // the implementation, then the values
    EXPECT_EQ(Value(camera.array, "F3"), 103);
    EXPECT_EQ(Value(camera.array, "F4"), 104);
    EXPECT_EQ(camera.port.singleReads, singles + 2);  // the implementation, once per operation
}

// Within a batch, every parameter is read ahead and then read without a word to the device, also
// what may not be cached; after it, that is read again.
TEST(BatchReadPrefetch, ABatchServesWhatMayNotBeCached) {
    StackedCamera camera;
    const int singles = camera.port.singleReads;
    {
        LxGenReadBatch batch(camera.array);
        EXPECT_TRUE(camera.array.Prefetch().IsOK());
        for (int i = 0; i < kFeatures; ++i)
            EXPECT_EQ(Value(camera.array, ("F" + std::to_string(i)).c_str()), 100 + i);
        EXPECT_EQ(Value(camera.array, "Temperature"), 36);
        EXPECT_EQ(camera.port.singleReads, singles);
    }
    camera.port.Put32(0x40, 37);
    EXPECT_EQ(Value(camera.array, "Temperature"), 37);
    EXPECT_EQ(camera.port.singleReads, singles + 1);
}

struct RefreshCase {
    const char* name;
    bool poll;
    const char* watched;
    int stackedReads;
    size_t entries;
};

class BatchReadRefresh : public ::testing::TestWithParam<RefreshCase> {};

// The parameters with sinks that a refresh changes are read ahead together before their sinks
// hear of it, so that what the sinks read is the device's value without a read of its own.
TEST_P(BatchReadRefresh, ReadsWhatTheSinksWillReadTogether) {
    const RefreshCase& c = GetParam();
    StackedCamera camera;
    std::vector<int64_t> seen;
    RecordingSink sink;
    sink.action = [&](LxGenParameter*) { seen.push_back(Value(camera.array, c.watched)); };
    ASSERT_TRUE(camera.array.Get(c.watched)->RegisterEventSink(&sink).IsOK());
    ASSERT_TRUE(camera.array.Get("F1")->RegisterEventSink(&sink).IsOK());
    EXPECT_TRUE(camera.array.Poll().IsOK());
    camera.port.Put32(0x40, 40);
    camera.port.Put32(0x100 + 4 * 7, 70);
    const int singles = camera.port.singleReads, stacked = camera.port.stackedReads;
    const size_t entries = camera.port.stackedEntries;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE((c.poll ? camera.array.Poll() : camera.array.InvalidateCache()).IsOK());
    EXPECT_EQ(camera.port.singleReads, singles);
    EXPECT_EQ(camera.port.stackedReads - stacked, c.stackedReads);
    EXPECT_EQ(camera.port.stackedEntries - entries, c.entries);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), std::string(c.watched) == "F7" ? 70 : 40);
    camera.array.Get(c.watched)->UnregisterEventSink(&sink);
    camera.array.Get("F1")->UnregisterEventSink(&sink);
}

const RefreshCase kRefreshCases[] = {
    // A poll changes the polled register alone.
    {"poll", true, "Temperature", 1, 1},
    // An invalidation changes everything: the implementation, then the values of F1 and F7.
    {"invalidation", false, "F7", 2, 3},
};
INSTANTIATE_TEST_SUITE_P(Cases, BatchReadRefresh, ::testing::ValuesIn(kRefreshCases),
                         [](const ::testing::TestParamInfo<RefreshCase>& info) { return info.param.name; });

struct PolicyCase {
    const char* setting;  // null: unset
    LxGenRegisterCache policy;
    bool warned;
};

class BatchReadPolicy : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(BatchReadPolicy, TheEnvironmentSetsThePolicyWhenBuilding) {
    const PolicyCase& c = GetParam();
    if (c.setting)
        setenv("LXGENICAM_REGISTER_CACHE", c.setting, 1);
    else
        unsetenv("LXGENICAM_REGISTER_CACHE");
    std::unique_ptr<StackedCamera> camera;
    {
        LogCapture log(QoUtilsLib::LOG_WARNING);
        camera.reset(new StackedCamera);
        EXPECT_EQ(log.Count() > 0, c.warned);
    }
    unsetenv("LXGENICAM_REGISTER_CACHE");
    EXPECT_EQ(camera->array.GetRegisterCache(), c.policy);
    // Under off, two reads are two reads of the device.
    const int singles = camera->port.singleReads;
    Value(camera->array, "F2");
    Value(camera->array, "F2");
    EXPECT_EQ(camera->port.singleReads - singles, c.policy == LxGenRegisterCacheOn ? 3 : 4);
}

const PolicyCase kPolicyCases[] = {
    {nullptr, LxGenRegisterCacheOn, false},
    {"off", LxGenRegisterCacheOff, false},
    {"CHECK", LxGenRegisterCacheCheck, false},
    {"sometimes", LxGenRegisterCacheOn, true},
};
INSTANTIATE_TEST_SUITE_P(Settings, BatchReadPolicy, ::testing::ValuesIn(kPolicyCases));

TEST(BatchReadPolicyCalls, SetAndGet) {
    StackedCamera camera;
    EXPECT_TRUE(camera.array.SetRegisterCache(LxGenRegisterCacheCheck).IsOK());
    EXPECT_EQ(camera.array.GetRegisterCache(), LxGenRegisterCacheCheck);
    EXPECT_EQ(camera.array.SetRegisterCache(static_cast<LxGenRegisterCache>(7)).GetCode(),
              LxResultCode::INVALID_PARAMETER);
    EXPECT_EQ(camera.array.GetRegisterCache(), LxGenRegisterCacheCheck);
    LxGenParameterArray empty;
    EXPECT_EQ(empty.SetRegisterCache(LxGenRegisterCacheOff).GetCode(), LxResultCode::STATE_ERROR);
    EXPECT_EQ(empty.GetRegisterCache(), LxGenRegisterCacheUndefined);
    EXPECT_TRUE(empty.Prefetch().IsOK());
}

}  // namespace
