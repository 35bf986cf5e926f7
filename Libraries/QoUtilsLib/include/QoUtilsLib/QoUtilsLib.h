#pragma once

#include "QoUtilsLib/Environment.h"
#include "QoUtilsLib/Logger.h"
#include "QoUtilsLib/Mutex.h"
#include "QoUtilsLib/Result.h"
#include "QoUtilsLib/String.h"
#include "QoUtilsLib/Thread.h"
