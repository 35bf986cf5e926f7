#include "WdUtilsLib/Operations.h"

namespace WdUtilsLib {
namespace Device {

QoUtilsLib::Result FunctionOperation::Execute(OperationContext& context) {
    if ((m_when == When::Reads && !context.IsRead()) || (m_when == When::Writes && !context.IsWrite()) ||
        !m_function)
        return QoUtilsLib::Result();
    return m_function(context);
}

}  // namespace Device
}  // namespace WdUtilsLib
