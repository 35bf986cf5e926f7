#include "LxGenRegister.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFailure;
using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::RunGuarded;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenRegister";
}

LxResult LxGenRegister::Get(uint8_t* buffer, int64_t length) const {
    GenParameterInternal& r = *m_internal;
    return RunGuarded([&] { r.reg->Get(buffer, length, false, false); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenRegister::Get",
                                               "GenApi exception, %s Get %lld bytes: %s", r.name.GetAscii(),
                                               static_cast<long long>(length), description);
                      });
}

LxResult LxGenRegister::Set(const uint8_t* buffer, int64_t length) {
    GenParameterInternal& r = *m_internal;
    return RunGuarded([&] { r.reg->Set(buffer, length, true); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenRegister::Set",
                                               "GenApi exception, %s Set %lld bytes: %s", r.name.GetAscii(),
                                               static_cast<long long>(length), description);
                      });
}

LxResult LxGenRegister::GetLength(int64_t& length) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenRegister::GetLength",
                       "GenApi exception, %s GetLength: %s", [&] { length = r.reg->GetLength(); });
}
