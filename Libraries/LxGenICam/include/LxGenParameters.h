#pragma once

// The parameter model.
#include "GenParameterArrayManager.h"
#include "LxGenBoolean.h"
#include "LxGenCategory.h"
#include "LxGenCommand.h"
#include "LxGenEnum.h"
#include "LxGenEnumEntry.h"
#include "LxGenEventSink.h"
#include "LxGenFloat.h"
#include "LxGenInteger.h"
#include "LxGenParameter.h"
#include "LxGenParameterArray.h"
#include "LxGenParameterList.h"
#include "LxGenReadBatch.h"
#include "LxGenRegister.h"
#include "LxGenString.h"
#include "LxGenTypes.h"
