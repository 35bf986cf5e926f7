#pragma once

// The libraries are built with their symbols hidden; what their public headers declare is marked
// with this to be exported, and nothing else is.
#define LX_EXPORT __attribute__((visibility("default")))
