#pragma once

#include <cstdint>
#include <string>

#include "LxExport.h"

namespace WdUtilsLib {
namespace Device {
class IErrorHandler;
class IRegister;
}  // namespace Device
}  // namespace WdUtilsLib

namespace LxGenICamLib {

// Makes the registers of a software-defined device for the DynamicFactory, which owns what it gets:
// it hands each register on to its register map, or deletes it when the register is not placed.
// A register that offers WdUtilsLib::Device::IOpsBuilder (IOpsEnumBuilder for enumerations) takes
// the records' operation objects; one that offers IRegisterFloating can be placed in the map.
class LX_EXPORT INodeMapRegisterFactory {
public:
    virtual ~INodeMapRegisterFactory() = default;
    // A register of length bytes for the feature name, or null for none.
    virtual WdUtilsLib::Device::IRegister* CreateRegister(
        uint32_t length, const std::string& name, WdUtilsLib::Device::IErrorHandler* errorHandler) = 0;
    // The register of an enumeration or a boolean, or null, which fails the feature.
    virtual WdUtilsLib::Device::IRegister* CreateEnumRegister(
        uint32_t length, const std::string& name, WdUtilsLib::Device::IErrorHandler* errorHandler) = 0;
};

}  // namespace LxGenICamLib
