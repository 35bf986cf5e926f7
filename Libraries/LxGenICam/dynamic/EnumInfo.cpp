#include "ParameterInfo.h"
#include "WdUtilsLib/IOperation.h"

namespace LxGenICamLib {

EnumInfo::~EnumInfo() {
    for (EnumEntryInfo* entry : Entries)
        delete entry;
    for (WdUtilsLib::Device::IOperation* operation : Operations)
        delete operation;
}

}  // namespace LxGenICamLib
