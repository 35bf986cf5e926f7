#pragma once

// The GenTL consumer: producers (.cti files) found and loaded, their devices opened with their
// node maps, and their data streams giving frames.
#include "LxGenTLDevice.h"
#include "LxGenTLInfo.h"
#include "LxGenTLPort.h"
#include "LxGenTLProducer.h"
#include "LxGenTLProducerFiles.h"
#include "LxGenTLResultCodes.h"
#include "LxGenTLStream.h"
