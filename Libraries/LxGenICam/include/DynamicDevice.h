#pragma once

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

class LxGenParameterArray;

namespace GenApi {
struct IPort;
class CNodeMapRef;
}  // namespace GenApi

namespace WdUtilsLib {
namespace Device {
class IRegisterMap;
}
}  // namespace WdUtilsLib

namespace LxGenICamLib {

class DynamicFactory;

// Holds the four objects that DynamicFactory::Create hands out and releases them in the order
// their dependencies need: node map, parameter array, port, register map.
//
//     LxGenICamLib::DynamicDevice device;
//     if (device.Create(factory).IsOK())
//         device.GetParameterArray()->SetIntegerValue("Width", 640);
class LX_EXPORT DynamicDevice {
public:
    DynamicDevice() = default;
    ~DynamicDevice();
    DynamicDevice(const DynamicDevice&) = delete;
    DynamicDevice& operator=(const DynamicDevice&) = delete;

    // The factory's four-output Create; releases what the device held before.
    QoUtilsLib::Result Create(DynamicFactory& factory);
    void Release();

    LxGenParameterArray* GetParameterArray() const { return m_array; }
    GenApi::CNodeMapRef* GetNodeMap() const { return m_nodeMap; }
    GenApi::IPort* GetPort() const { return m_port; }
    WdUtilsLib::Device::IRegisterMap* GetRegisterMap() const { return m_registerMap; }

private:
    LxGenParameterArray* m_array = nullptr;
    GenApi::CNodeMapRef* m_nodeMap = nullptr;
    GenApi::IPort* m_port = nullptr;
    WdUtilsLib::Device::IRegisterMap* m_registerMap = nullptr;
};

}  // namespace LxGenICamLib
