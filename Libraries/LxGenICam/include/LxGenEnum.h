#pragma once

#include <cstdint>

#include "LxExport.h"
#include "LxGenEnumEntry.h"
#include "LxGenParameter.h"

// An enumeration parameter with the entries that were implemented when the array was built.
class LX_EXPORT LxGenEnum : public LxGenParameter {
public:
    ~LxGenEnum() override = default;

    // The symbolic name of the current entry.
    LxResult GetValue(LxString& value) const;
    LxResult GetValue(int64_t& value) const;
    LxResult SetValue(const LxString& value);
    LxResult SetValue(int64_t value);

    LxResult GetEntriesCount(int64_t& count) const;
    // NOT_FOUND when index is outside 0..count-1; entry is then left unchanged.
    LxResult GetEntryByIndex(int64_t index, const LxGenEnumEntry** entry) const;
    // The first entry with exactly that symbolic name, else NOT_FOUND.
    LxResult GetEntryByName(const LxString& name, const LxGenEnumEntry** entry) const;
    // The first entry with that integer value, else NOT_FOUND.
    LxResult GetEntryByValue(int64_t value, const LxGenEnumEntry** entry) const;

protected:
    using LxGenParameter::LxGenParameter;
};
