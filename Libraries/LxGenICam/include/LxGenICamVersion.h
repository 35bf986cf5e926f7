#pragma once

#define LXGENICAM_VERSION_TEXT "1.0.0"

// The version of the loaded LxGenICam64 library.
const char* LxGenICamVersion();
