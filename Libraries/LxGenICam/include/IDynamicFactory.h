#pragma once

#include "LxExport.h"
#include "LxString.h"
#include "ParameterInfo.h"
#include "QoUtilsLib/Result.h"

class LxGenParameterArray;

namespace GenApi {
struct IPort;
class CNodeMapRef;
}  // namespace GenApi

namespace WdUtilsLib {
namespace Device {
class IRegisterInfo;
class IRegisterMap;
}  // namespace Device
}  // namespace WdUtilsLib

namespace LxGenICamLib {

// Builds a software-defined device from info records: see DynamicFactory.
class LX_EXPORT IDynamicFactory {
public:
    virtual ~IDynamicFactory() = default;

    // Each add operation owns its record from the call on and destroys it before it returns.
    virtual QoUtilsLib::Result AddInteger(IntegerInfo* info) = 0;
    // Only the register node of an integer, described by reg (the record's name and Address when
    // reg is null).
    virtual QoUtilsLib::Result AddIntRegister(IntegerInfo* info, WdUtilsLib::Device::IRegisterInfo* reg) = 0;
    virtual QoUtilsLib::Result AddFloat(FloatInfo* info) = 0;
    virtual QoUtilsLib::Result AddString(StringInfo* info) = 0;
    virtual QoUtilsLib::Result AddRegister(RegisterInfo* info) = 0;
    virtual QoUtilsLib::Result AddCommand(CommandInfo* info) = 0;
    virtual QoUtilsLib::Result AddEnum(EnumInfo* info) = 0;
    virtual QoUtilsLib::Result AddBoolean(BooleanInfo* info) = 0;
    // Where Create keeps a description that fails its trial load; empty: nowhere.
    virtual QoUtilsLib::Result SetMalformedXMLFile(LxString path) = 0;
    // Closes the description and hands its text out; with verify, loads it once on trial.
    virtual QoUtilsLib::Result Create(LxString& text, bool verify) = 0;
    // Closes the description, loads it over the device's port and builds its parameter array; the
    // four objects then belong to the caller.
    virtual QoUtilsLib::Result Create(LxGenParameterArray** array, GenApi::CNodeMapRef** nodeMap,
                                      GenApi::IPort** port,
                                      WdUtilsLib::Device::IRegisterMap** registerMap) = 0;
};

}  // namespace LxGenICamLib
