// A caller's port that fails with an exception of its own, not one of the node map's: the node map
// turns it into its own, and every parameter operation ends in its error frame with
// GENAPI_EXCEPTION and the exception's text.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "GenApi/GenApi.h"
#include "GenParameterInternal.h"
#include "LxGenParameters.h"
#include "TestSupport.h"

using LxGenICamLib::GenParameterAccess;
using LxGenICamLib::GenParameterArrayManager;
using testing_support::Description;
using testing_support::LogCapture;
using testing_support::Text;

namespace {

const std::string kDescription = Description(R"(
  <Category Name="Root">
    <pFeature>Width</pFeature><pFeature>Gain</pFeature><pFeature>Mode</pFeature>
    <pFeature>Flip</pFeature><pFeature>UserName</pFeature><pFeature>Lut</pFeature>
    <pFeature>Start</pFeature>
  </Category>
  <IntReg Name="Width"><Address>0x0</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable></IntReg>
  <FloatReg Name="Gain"><Address>0x8</Address><Length>8</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable></FloatReg>
  <Enumeration Name="Mode">
    <EnumEntry Name="EnumEntry_Mode_Off"><Value>0</Value><Symbolic>Off</Symbolic></EnumEntry>
    <EnumEntry Name="EnumEntry_Mode_On"><Value>1</Value><Symbolic>On</Symbolic></EnumEntry>
    <pValue>Width</pValue></Enumeration>
  <Boolean Name="Flip"><pValue>Width</pValue></Boolean>
  <StringReg Name="UserName"><Address>0x10</Address><Length>16</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable></StringReg>
  <Register Name="Lut"><Address>0x20</Address><Length>4</Length><AccessMode>RW</AccessMode>
    <pPort>Device</pPort><Cachable>NoCache</Cachable></Register>
  <Command Name="Start"><pValue>Width</pValue><CommandValue>1</CommandValue></Command>
)");

// Fails every transfer by throwing what the test asks for.
class ThrowingPort : public GenApi::IPort {
public:
    GenApi::EAccessMode GetAccessMode() const override { return GenApi::RW; }
    void Read(void*, int64_t, int64_t) override { raise(); }
    void Write(const void*, int64_t, int64_t) override { raise(); }
    std::function<void()> raise = [] {};
};

TEST(PortFailure, ExceptionsOfTheCallersPortEndInTheErrorFrame) {
    ThrowingPort port;
    GenApi::CNodeMapRef nodeMap;
    nodeMap._LoadXMLFromString(kDescription.c_str());
    ASSERT_TRUE(nodeMap._Connect(&port));
    LxGenParameterArray array;
    GenParameterArrayManager::Build(&array, nodeMap._Ptr, &port);
    ASSERT_EQ(array.GetCount(), 7u);

    struct Operation {
        const char* parameter;
        const char* function;  // the operation named on the log line
        std::function<LxResult(LxGenParameterArray&)> run;
    } operations[] = {
        {"Width", "LxGenInteger::GetValue",
         [](LxGenParameterArray& a) {
             int64_t value = 0;
             return a.GetInteger("Width")->GetValue(value);
         }},
        {"Width", "LxGenInteger::SetValue",
         [](LxGenParameterArray& a) { return a.SetIntegerValue("Width", 8); }},
        {"Width", "LxGenParameter::ToString",
         [](LxGenParameterArray& a) {
             LxString text;
             return a.Get("Width")->ToString(text);
         }},
        {"Width", "LxGenParameter::FromString",
         [](LxGenParameterArray& a) { return a.Get("Width")->FromString("9"); }},
        {"Gain", "LxGenFloat::SetValue", [](LxGenParameterArray& a) { return a.SetFloatValue("Gain", 1.5); }},
        {"Mode", "LxGenEnum::SetValue", [](LxGenParameterArray& a) { return a.SetEnumValue("Mode", "On"); }},
        {"Mode", "LxGenEnum::GetValue",
         [](LxGenParameterArray& a) {
             int64_t value = 0;
             return a.GetEnumValue("Mode", value);
         }},
        {"Flip", "LxGenBoolean::SetValue",
         [](LxGenParameterArray& a) { return a.SetBooleanValue("Flip", true); }},
        {"UserName", "LxGenString::GetValue",
         [](LxGenParameterArray& a) {
             LxString value;
             return a.GetStringValue("UserName", value);
         }},
        {"Lut", "LxGenRegister::Set",
         [](LxGenParameterArray& a) {
             const uint8_t bytes[4] = {1, 2, 3, 4};
             return a.GetRegister("Lut")->Set(bytes, 4);
         }},
        {"Lut", "LxGenRegister::Get",
         [](LxGenParameterArray& a) {
             uint8_t bytes[4] = {};
             return a.GetRegister("Lut")->Get(bytes, 4);
         }},
        {"Start", "LxGenCommand::Execute", [](LxGenParameterArray& a) { return a.ExecuteCommand("Start"); }},
    };
    struct Failure {
        const char* kind;
        std::function<void()> raise;
        const char* text;
    } failures[] = {
        {"std::runtime_error", [] { throw std::runtime_error("port unplugged"); }, "port unplugged"},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
        {"not an exception class", [] { throw 42; }, "The port failed with an unknown exception"},
    };
    for (const Failure& failure : failures) {
        port.raise = failure.raise;
        for (const Operation& operation : operations) {
            SCOPED_TRACE(std::string(failure.kind) + " / " + operation.function);
            LogCapture log(QoUtilsLib::LOG_ERROR);
            LxResult result;
            ASSERT_NO_THROW(result = operation.run(array));
            EXPECT_EQ(result.GetCode(), LxResultCode::GENAPI_EXCEPTION);
            EXPECT_NE(Text(result.GetDescription()).find(failure.text), std::string::npos)
                << Text(result.GetDescription());
            // The node map turns the port's exception into one of its own, with the port's text
            // first and the port node named after it.
            const std::string lastError =
                Text(GenParameterAccess::Record(array.Get(operation.parameter))->lastError.Get());
            EXPECT_EQ(lastError.compare(0, std::strlen(failure.text), failure.text), 0) << lastError;
            EXPECT_NE(lastError.find(" : RuntimeException thrown in node 'Device' while calling 'Device."),
                      std::string::npos)
                << lastError;
            const auto records = log.Records();
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].function, operation.function);
        }
    }
}

}  // namespace
