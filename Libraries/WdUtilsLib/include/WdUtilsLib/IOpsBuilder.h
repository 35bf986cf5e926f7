#pragma once

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace WdUtilsLib {
namespace Device {

class IOperation;

// A register that takes operation objects. It owns each one it is given, also when it refuses it.
class LX_EXPORT IOpsBuilder {
public:
    virtual ~IOpsBuilder();
    // Operations run before an access takes effect: on a read, before the bytes are handed out (to
    // compute them); on a write, before the new bytes are stored (to check or adjust them).
    virtual QoUtilsLib::Result AddOperationA(IOperation* operation) = 0;
    // Operations run after an access: on a write, once the new bytes are stored (to act on them);
    // on a read, once the bytes were handed out.
    virtual QoUtilsLib::Result AddOperationB(IOperation* operation) = 0;
};

}  // namespace Device
}  // namespace WdUtilsLib
