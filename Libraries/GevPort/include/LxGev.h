#pragma once

// The GigE Vision port: discovery, the register port and the device road to a parameter array.
#include "LxGevDevice.h"
#include "LxGevDeviceInfo.h"
#include "LxGevDiscovery.h"
#include "LxGevPort.h"
#include "LxGevResultCodes.h"
