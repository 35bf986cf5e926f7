#include "LxGenICamVersion.h"

const char* LxGenICamVersion() { return LXGENICAM_VERSION_TEXT; }
