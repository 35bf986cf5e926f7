#include "LxGenEnum.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFailure;
using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterAccess;
using LxGenICamLib::GenParameterInternal;
using LxGenICamLib::LogFailure;
using LxGenICamLib::RefuseEmbeddedNull;
using LxGenICamLib::RunGuarded;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenEnum";
}

LxResult LxGenEnum::GetValue(LxString& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenEnum::GetValue",
                       "GenApi exception on %s GetValue: %s",
                       [&] { value = LxString(r.enumeration->ToString(false, false)); });
}

LxResult LxGenEnum::GetValue(int64_t& value) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenEnum::GetValue",
                       "GenApi exception on %s GetValue: %s",
                       [&] { value = r.enumeration->GetIntValue(false, false); });
}

LxResult LxGenEnum::SetValue(const LxString& value) {
    GenParameterInternal& r = *m_internal;
    LxResult refused = RefuseEmbeddedNull(value, r.name, kFile, __LINE__, "LxGenEnum::SetValue");
    if (!refused.IsOK())
        return refused;
    return RunGuarded([&] { r.enumeration->FromString(GenICam::gcstring(value.str()), true); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenEnum::SetValue",
                                               "GenApi exception on %s SetValue %s: %s", r.name.GetAscii(),
                                               value.GetAscii(), description);
                      });
}

LxResult LxGenEnum::SetValue(int64_t value) {
    GenParameterInternal& r = *m_internal;
    return RunGuarded([&] { r.enumeration->SetIntValue(value, true); },
                      [&](const char* description) {
                          return GenApiFailure(&r.lastError, description, kFile, __LINE__,
                                               "LxGenEnum::SetValue",
                                               "GenApi exception on %s SetValue %lld: %s", r.name.GetAscii(),
                                               static_cast<long long>(value), description);
                      });
}

LxResult LxGenEnum::GetEntriesCount(int64_t& count) const {
    // The entries kept by Build; the node map is not asked again.
    count = static_cast<int64_t>(m_internal->entries.size());
    return LxResult();
}

LxResult LxGenEnum::GetEntryByIndex(int64_t index, const LxGenEnumEntry** entry) const {
    const GenParameterInternal& r = *m_internal;
    if (index < 0 || index >= static_cast<int64_t>(r.entries.size()))
        return LxResult(LxResultCode::NOT_FOUND);
    *entry = r.entries[static_cast<size_t>(index)];
    return LxResult();
}

LxResult LxGenEnum::GetEntryByName(const LxString& name, const LxGenEnumEntry** entry) const {
    for (const LxGenEnumEntry* candidate : m_internal->entries) {
        if (GenParameterAccess::Record(candidate)->symbolic == name) {
            *entry = candidate;
            return LxResult();
        }
    }
    return LxResult(LxResultCode::NOT_FOUND);
}

LxResult LxGenEnum::GetEntryByValue(int64_t value, const LxGenEnumEntry** entry) const {
    GenParameterInternal& r = *m_internal;
    return RunGuarded(
        [&] {
            for (const LxGenEnumEntry* candidate : r.entries) {
                if (GenParameterAccess::Record(candidate)->entry->GetValue() == value) {
                    *entry = candidate;
                    return LxResult();
                }
            }
            return LogFailure(LxResultCode::NOT_FOUND, kFile, __LINE__, "LxGenEnum::GetEntryByValue", "%s",
                              "Requested entry not found");
        },
        [&](const char* description) {
            return GenApiFailure(&r.lastError, description, kFile, __LINE__, "LxGenEnum::GetEntryByValue",
                                 "GenApi exception on %s GetEntryByValue %lld: %s", r.name.GetAscii(),
                                 static_cast<long long>(value), description);
        });
}
