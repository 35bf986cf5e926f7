#pragma once

// The devices library: a device opened from where it comes from, whatever its kind, its images,
// and what a face shows of a feature.
#include "LxAcquisition.h"
#include "LxDevice.h"
#include "LxDeviceSource.h"
#include "LxFeatureInfo.h"
