#include "ParameterInfo.h"
#include "WdUtilsLib/IOperation.h"

namespace LxGenICamLib {

CommandInfo::~CommandInfo() {
    for (WdUtilsLib::Device::IOperation* operation : Operations)
        delete operation;
}

}  // namespace LxGenICamLib
