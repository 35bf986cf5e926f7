#include "ParameterInfo.h"
#include "WdUtilsLib/IOperation.h"

namespace LxGenICamLib {

EnumEntryInfo::~EnumEntryInfo() {
    for (WdUtilsLib::Device::IOperation* operation : Operations)
        delete operation;
}

}  // namespace LxGenICamLib
