#include "LxGenCommand.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenCommand";
}

LxResult LxGenCommand::Execute() {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCommand::Execute",
                       "GenApi exception on %s Execute: %s", [&] { r.command->Execute(true); });
}

LxResult LxGenCommand::IsDone(bool& done) {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCommand::IsDone",
                       "GenApi exception %s IsDone: %s", [&] { done = r.command->IsDone(true); });
}
