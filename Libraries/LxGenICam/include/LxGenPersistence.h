#pragma once

// Persistence: saving and restoring device settings through record streams.
#include "FileInputStream.h"
#include "FileOutputStream.h"
#include "IInputStream.h"
#include "IOutputStream.h"
#include "MemoryInputStream.h"
#include "MemoryOutputStream.h"
#include "NumberedFileInputStream.h"
#include "Persistence.h"
#include "PersistenceRecord.h"
