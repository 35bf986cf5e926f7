#pragma once

#include "LxExport.h"
#include "LxString.h"

// True when the named extension is enabled: listed, comma-separated, in the environment
// variable LXGENICAM_EXTENSIONS. Names are compared exactly, surrounding blanks ignored.
LX_EXPORT bool LxExtensionQuery(const LxString& name);
