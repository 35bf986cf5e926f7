#pragma once

#include <cstdint>

#include "LxExport.h"
#include "WdUtilsLib/IRegister.h"

namespace WdUtilsLib {
namespace Device {

// A register whose address is given to it: by its owner before a fixed placement, by the register
// map for a dynamic one.
class LX_EXPORT IRegisterFloating : public IRegister {
public:
    ~IRegisterFloating() override;
    virtual void SetAddress(uint32_t address) = 0;
};

}  // namespace Device
}  // namespace WdUtilsLib
