#pragma once

#include "LxExport.h"
#include "QoUtilsLib/Result.h"

namespace WdUtilsLib {
namespace Device {

class IOperation;
struct EnumEntry;

// An enumeration register that takes operation objects and its entries; it owns what it is given.
class LX_EXPORT IOpsEnumBuilder {
public:
    virtual ~IOpsEnumBuilder();
    // Operations of the enumeration as a whole, run before each access takes effect (as the first
    // list of IOpsBuilder).
    virtual QoUtilsLib::Result AddOperation(IOperation* operation) = 0;
    // An entry; the caller may still fill its texts and operations after handing it over.
    virtual QoUtilsLib::Result AddEntry(EnumEntry* entry) = 0;
};

}  // namespace Device
}  // namespace WdUtilsLib
