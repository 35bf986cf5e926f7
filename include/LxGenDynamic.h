#pragma once

// The software-defined device: info records, the dynamic factory and its port, register factories,
// and the register map with its registers and operation objects.
#include "DynamicPort.h"
#include "GenICamVersion.h"
#include "INodeMapRegisterFactory.h"
#include "MemoryRegisterFactory.h"
#include "ParameterInfo.h"
#include "WdUtilsLib/WdUtilsLib.h"
