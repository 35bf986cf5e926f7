#pragma once

// Frames, their pooled buffers, pixel formats and image files.
#include "LxFrame.h"
#include "LxFramePool.h"
#include "LxImageWriter.h"
#include "LxPixelFormat.h"
