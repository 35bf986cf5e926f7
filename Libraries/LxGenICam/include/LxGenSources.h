#pragma once

// Node map sources: anchor, location URLs, node map factory.
#include "GenApiAnchor.h"
#include "LxGenParameterArrayCL.h"
#include "NodeMapFactory.h"
#include "RawData.h"
#include "XMLLocationURL.h"
