#pragma once

#include "LxExport.h"

#define LXGENICAM_VERSION_TEXT "1.0.0"

// The version of the loaded LxGenICam64 library.
LX_EXPORT const char* LxGenICamVersion();
