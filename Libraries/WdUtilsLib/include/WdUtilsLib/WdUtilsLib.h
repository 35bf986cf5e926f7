#pragma once

// Register maps and the registers of software-defined devices.
#include "WdUtilsLib/EnumEntry.h"
#include "WdUtilsLib/IErrorHandler.h"
#include "WdUtilsLib/IOperation.h"
#include "WdUtilsLib/IOpsBuilder.h"
#include "WdUtilsLib/IOpsEnumBuilder.h"
#include "WdUtilsLib/IRegister.h"
#include "WdUtilsLib/IRegisterFloating.h"
#include "WdUtilsLib/IRegisterInfo.h"
#include "WdUtilsLib/IRegisterMap.h"
#include "WdUtilsLib/MemoryRegister.h"
#include "WdUtilsLib/OperationContext.h"
#include "WdUtilsLib/Operations.h"
#include "WdUtilsLib/RegisterInfo.h"
#include "WdUtilsLib/RegisterMap.h"
#include "WdUtilsLib/RegisterValue.h"
