#include "WdUtilsLib/EnumEntry.h"

#include "WdUtilsLib/IOperation.h"

namespace WdUtilsLib {
namespace Device {

EnumEntry::~EnumEntry() {
    for (IOperation* operation : Operations)
        delete operation;
}

}  // namespace Device
}  // namespace WdUtilsLib
