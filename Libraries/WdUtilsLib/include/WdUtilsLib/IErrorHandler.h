#pragma once

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace WdUtilsLib {
namespace Device {

class IRegisterInfo;

// Hears of the accesses that a device's registers refused or failed, with the reason.
class LX_EXPORT IErrorHandler {
public:
    virtual ~IErrorHandler();
    virtual void OnError(const IRegisterInfo& reg, const QoUtilsLib::Result& error) = 0;
};

}  // namespace Device
}  // namespace WdUtilsLib
