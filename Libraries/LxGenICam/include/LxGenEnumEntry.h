#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenTypes.h"
#include "LxResult.h"
#include "LxString.h"

namespace LxGenICamLib {
struct GenEnumEntryInternal;
struct GenParameterAccess;
}  // namespace LxGenICamLib

// One entry of an enumeration parameter, owned by it.
class LX_EXPORT LxGenEnumEntry {
public:
    virtual ~LxGenEnumEntry();
    LxGenEnumEntry(const LxGenEnumEntry&) = delete;
    LxGenEnumEntry& operator=(const LxGenEnumEntry&) = delete;

    // The symbolic name taken when the array was built.
    LxResult GetName(LxString& name) const;
    LxResult GetValue(int64_t& value) const;
    LxResult GetDescription(LxString& description) const;
    LxResult GetDisplayName(LxString& displayName) const;
    LxResult GetToolTip(LxString& toolTip) const;
    LxResult GetNameSpace(LxGenNameSpace& nameSpace) const;
    LxResult GetVisibility(LxGenVisibility& visibility) const;
    LxResult IsVisible(LxGenVisibility level, bool& visible) const;
    bool IsVisible(LxGenVisibility level) const;
    LxResult IsAvailable(bool& available) const;
    bool IsAvailable() const;

protected:
    friend struct LxGenICamLib::GenParameterAccess;
    // Takes ownership of the record.
    explicit LxGenEnumEntry(LxGenICamLib::GenEnumEntryInternal* internal);

    LxGenICamLib::GenEnumEntryInternal* m_internal;
};
