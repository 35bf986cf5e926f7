#pragma once

// Everything an application needs: the parameter model, the node map sources and the engine.
#include "GenApi/GenApi.h"
#include "LxBase.h"
#include "LxGenDynamic.h"
#include "LxGenICamVersion.h"
#include "LxGenParameters.h"
#include "LxGenPersistence.h"
#include "LxGenSources.h"
#include "LxGenUtilities.h"
