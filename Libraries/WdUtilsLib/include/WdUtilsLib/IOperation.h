#pragma once

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace WdUtilsLib {
namespace Device {

class OperationContext;

// What makes a software device behave like a camera: a hook that a register runs when it is read
// (to compute the value it gives) or written (to check the value, or to act on it, as a command
// does). An error result refuses the access; the port reports it to the node map.
class LX_EXPORT IOperation {
public:
    virtual ~IOperation();
    virtual QoUtilsLib::Result Execute(OperationContext& context) = 0;
};

}  // namespace Device
}  // namespace WdUtilsLib
