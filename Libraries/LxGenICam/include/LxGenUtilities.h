#pragma once

// Device utilities: temporary changes of parameters, and files stored on the device.
#include "LxGenFile.h"
#include "LxGenStateStack.h"
