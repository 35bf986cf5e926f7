#pragma once

// The devices library: a device opened from where it comes from, whatever its kind, and what
// a face shows of a feature.
#include "LxDevice.h"
#include "LxDeviceSource.h"
#include "LxFeatureInfo.h"
