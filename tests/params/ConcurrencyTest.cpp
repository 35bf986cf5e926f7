// One parameter array used from several threads at once: operations on one parameter that fail and
// succeed side by side, and polls beside them. Meant for the thread sanitizer as much as for the
// normal build, where a torn last error shows as heap damage.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "GenApi/GenApi.h"
#include "GenParameterInternal.h"
#include "LxGenParameters.h"
#include "TestPorts.h"
#include "TestSupport.h"

using LxGenICamLib::GenParameterAccess;
using LxGenICamLib::GenParameterArrayManager;
using LxTest::MemoryPort;
using testing_support::Description;
using testing_support::LogCapture;
using testing_support::Text;

namespace {

const std::string kDescription = Description(R"(
  <Category Name="Root"><pFeature>Width</pFeature></Category>
  <Integer Name="Width"><pValue>WidthReg</pValue><Min>16</Min><Max>4096</Max></Integer>
  <IntReg Name="WidthReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Sign>Unsigned</Sign><Endianess>LittleEndian</Endianess></IntReg>
)");

TEST(Concurrency, EightThreadsWritingOneParameterWithFailuresAmongThem) {
    MemoryPort port;
    GenApi::CNodeMapRef nodeMap;
    nodeMap._LoadXMLFromString(kDescription.c_str());
    ASSERT_TRUE(nodeMap._Connect(&port));
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
    LxGenInteger* width = array.GetInteger("Width");
    ASSERT_NE(width, nullptr);

    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    LogCapture log(QoUtilsLib::LOG_ERROR);
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // Every thread fails with a value of its own, so a torn text would show.
                const int64_t tooLarge = 5000 + t;
                LxResult failed = width->SetValue(tooLarge);
                if (failed.GetCode() != LxResultCode::GENAPI_EXCEPTION ||
                    Text(failed.GetDescription()).find(std::to_string(tooLarge)) == std::string::npos)
                    ++wrongResults;
                if (!width->SetValue(16 + t).IsOK())
                    ++wrongResults;
                int64_t value = 0;
                if (!width->GetValue(value).IsOK() || value < 16 || value >= 16 + kThreads)
                    ++wrongResults;
                if (t % 2 == 0 && !array.Poll().IsOK())
                    ++wrongResults;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(wrongResults.load(), 0);
    EXPECT_EQ(log.Count(), static_cast<size_t>(kThreads * kRounds));  // one line per failure
    // The last error is whole: one of the texts that the failures stored.
    const std::string last = Text(GenParameterAccess::Record(width)->lastError.Get());
    bool known = false;
    for (int t = 0; t < kThreads; ++t)
        known = known || last.find("Value " + std::to_string(5000 + t) + " ") != std::string::npos;
    EXPECT_TRUE(known) << last;
}

}  // namespace
