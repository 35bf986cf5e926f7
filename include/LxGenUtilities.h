#pragma once

// Device utilities: temporary changes of parameters, and files stored on the device.
#include "LxGenStateStack.h"
