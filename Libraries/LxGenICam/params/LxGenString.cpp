#include "LxGenString.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::LogFailure;
using LxGenICamLib::RefuseEmbeddedNull;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenString";
}

LxResult LxGenString::GetValue(LxString& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenString::GetValue",
                       "GenApi exception, %s GetValue: %s",
                       [&] { value = LxString(r.string->GetValue(false, false)); });
}

LxResult LxGenString::SetValue(const LxString& value) {
    LxResult refused = RefuseEmbeddedNull(value, m_internal->name, kFile, __LINE__, "LxGenString::SetValue");
    if (!refused.IsOK())
        return refused;
    // The node's maximum counts the terminating null; when it cannot be read nothing fits.
    int64_t maxLength = 0;
    if (!GetMaxLength(maxLength).IsOK())
        maxLength = 0;
    const int64_t allowed = maxLength - 1;
    const int64_t length = value.GetLength();
    if (length > allowed) {
        return LogFailure(
            LxResultCode::INVALID_PARAMETER, kFile, __LINE__, "LxGenString::SetValue",
            "String is longer than allowed: %lld characters when the maximum allowed is %lld plus a "
            "NULL terminator.",
            static_cast<long long>(length), static_cast<long long>(allowed));
    }
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenString::SetValue",
                       "GenApi exception, %s SetValue: %s",
                       [&] { r.string->SetValue(GenICam::gcstring(value.str()), true); });
}

LxResult LxGenString::GetMaxLength(int64_t& maxLength) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenString::GetMaxLength",
                       "GenApi exception, %s GetMaxLength: %s",
                       [&] { maxLength = r.string->GetMaxLength(); });
}
