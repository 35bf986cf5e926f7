// The interfaces' destructors live here, so that each interface has one type identity in the
// process and queries between them (dynamic casts across libraries) compare it by address.
#include "WdUtilsLib/IErrorHandler.h"
#include "WdUtilsLib/IOperation.h"
#include "WdUtilsLib/IOpsBuilder.h"
#include "WdUtilsLib/IOpsEnumBuilder.h"
#include "WdUtilsLib/IRegister.h"
#include "WdUtilsLib/IRegisterFloating.h"
#include "WdUtilsLib/IRegisterInfo.h"
#include "WdUtilsLib/IRegisterMap.h"

namespace WdUtilsLib {
namespace Device {

IRegisterInfo::~IRegisterInfo() = default;
IRegister::~IRegister() = default;
IRegisterFloating::~IRegisterFloating() = default;
IOpsBuilder::~IOpsBuilder() = default;
IOpsEnumBuilder::~IOpsEnumBuilder() = default;
IErrorHandler::~IErrorHandler() = default;
IOperation::~IOperation() = default;
IRegisterMap::~IRegisterMap() = default;

}  // namespace Device
}  // namespace WdUtilsLib
