#include "LxGenBoolean.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFailure;
using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::RunGuarded;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenBoolean";
}

LxResult LxGenBoolean::GetValue(bool& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenBoolean::GetValue",
                       "GenApi exception on %s GetValue: %s",
                       [&] { value = r.boolean->GetValue(false, false); });
}

LxResult LxGenBoolean::SetValue(bool value) {
    GenParameterInternal& r = *m_internal;
    return RunGuarded([&] { r.boolean->SetValue(value, true); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenBoolean::SetValue",
                                               "GenApi exception on %s SetValue( %s ): %s", r.name.GetAscii(),
                                               value ? "true" : "false", description);
                      });
}
