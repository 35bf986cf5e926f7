#include "ParameterInfo.h"
#include "WdUtilsLib/IOperation.h"

namespace LxGenICamLib {

ParameterInfoSymmetric::~ParameterInfoSymmetric() {
    for (WdUtilsLib::Device::IOperation* operation : OperationsA)
        delete operation;
    for (WdUtilsLib::Device::IOperation* operation : OperationsB)
        delete operation;
}

}  // namespace LxGenICamLib
