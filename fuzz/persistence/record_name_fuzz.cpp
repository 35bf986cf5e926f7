// Record names as a settings file or a caller hands them in: the name parsers, and the restore of
// one record (name, a tab, value) into a small device with selectors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

#include "GenApi/GenApi.h"
#include "Persistence.h"
#include "QoUtilsLib/Logger.h"
#include "TestPorts.h"

namespace {

const char kDescription[] = R"(<?xml version="1.0" encoding="utf-8"?>
<RegisterDescription ModelName="Fuzz" VendorName="Lx" StandardNameSpace="None" SchemaMajorVersion="1"
    SchemaMinorVersion="1" SchemaSubMinorVersion="0" MajorVersion="1" MinorVersion="0" SubMinorVersion="0"
    xmlns="http://www.genicam.org/GenApi/Version_1_1">
  <Port Name="Device"/>
  <Category Name="Root"><pFeature>Gain</pFeature><pFeature>Mode</pFeature><pFeature>Text</pFeature></Category>
  <Enumeration Name="Mode"><pSelected>Gain</pSelected>
    <EnumEntry Name="Slow"><Value>0</Value></EnumEntry><EnumEntry Name="Fast"><Value>1</Value></EnumEntry>
    <pValue>ModeReg</pValue></Enumeration>
  <IntReg Name="ModeReg"><Address>0</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
  <Integer Name="Line"><pSelected>Gain</pSelected><pValue>LineReg</pValue><Min>0</Min><Max>3</Max></Integer>
  <IntReg Name="LineReg"><Address>4</Address><Length>4</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></IntReg>
  <IntSwissKnife Name="Index"><pVariable Name="M">Mode</pVariable><pVariable Name="L">Line</pVariable>
    <Formula>M*4+L</Formula></IntSwissKnife>
  <FloatReg Name="Gain"><Address>0x100</Address><pIndex Offset="8">Index</pIndex><Length>8</Length>
    <AccessMode>RW</AccessMode><pPort>Device</pPort></FloatReg>
  <StringReg Name="Text"><Address>0x200</Address><Length>32</Length><AccessMode>RW</AccessMode><pPort>Device</pPort></StringReg>
  <IntReg Name="ReadOnly"><Address>0x300</Address><Length>4</Length><AccessMode>RO</AccessMode><pPort>Device</pPort></IntReg>
</RegisterDescription>
)";

class FuzzPersistence : public LxGenICamLib::Persistence {
public:
    using Persistence::GetFeatureName;
    using Persistence::GetSelectors;
    using Persistence::Load;
    using Persistence::Persistence;
};

struct Device {
    Device() {
        QoUtilsLib::Logger::SetThreshold(QoUtilsLib::LOG_ERROR + 1);
        ref._LoadXMLFromString(kDescription);
        ref._Connect(&port);
    }
    GenApi::CNodeMapRef ref;
    LxTest::MemoryPort port{0x1000};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Device device;
    static FuzzPersistence persistence(device.ref._Ptr);
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t tab = input.find('\t');
    const std::string name = input.substr(0, tab);
    const std::string value = tab == std::string::npos ? std::string() : input.substr(tab + 1);

    std::string feature;
    persistence.GetFeatureName(name, feature);
    if (feature.size() > name.size() || feature.find('[') != std::string::npos)
        std::abort();
    std::list<LxGenICamLib::Persistence::SelectorInfo> selectors;
    const bool parsed = persistence.GetSelectors(name, selectors).IsOK();
    size_t length = 0;
    for (const auto& selector : selectors) {
        if (selector.name.find(':') != std::string::npos || selector.value.find(':') != std::string::npos)
            std::abort();
        length += selector.name.size() + selector.value.size();
    }
    if (length > name.size() || (parsed && !selectors.empty() && name.back() != ']'))
        std::abort();

    std::list<std::string> errors;
    persistence.SetErrorList(&errors);
    persistence.Load(name, value);
    for (const std::string& error : errors)
        if (error.size() > 1023)
            std::abort();
    persistence.SetErrorList(nullptr);
    return 0;
}
