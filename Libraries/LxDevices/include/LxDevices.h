#pragma once

// The devices library: a device opened from where it comes from, whatever its kind.
#include "LxDevice.h"
#include "LxDeviceSource.h"
