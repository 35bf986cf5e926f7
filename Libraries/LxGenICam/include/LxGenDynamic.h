#pragma once

// The software-defined device: info records, the dynamic factory and its port, register factories,
// and the register map with its registers and operation objects.
#include "DynamicDevice.h"
#include "DynamicFactory.h"
#include "DynamicPort.h"
#include "GenICamVersion.h"
#include "IDynamicFactory.h"
#include "INodeMapRegisterFactory.h"
#include "MemoryRegisterFactory.h"
#include "ParameterInfo.h"
#include "WdUtilsLib/WdUtilsLib.h"
