#pragma once

#include "LxFeatureInfo.h"
#include "LxGenTypes.h"

namespace LxDevicesLib {

// "Beginner", "Expert", "Guru", "Invisible" or "undefined".
const char* VisibilityName(LxGenVisibility visibility);
// "Linear" ... "MACAddress"; "" for none, "undefined" for a number of no representation.
const char* RepresentationName(LxGenRepresentation representation);

}  // namespace LxDevicesLib
