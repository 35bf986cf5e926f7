#pragma once

#include "LxExport.h"
#include "GenApi/IEnumEntry.h"
#include "GenApi/IValue.h"

namespace GenApi {

struct LX_EXPORT IEnumeration : virtual public IValue {
    // Symbolic names of the entries that are currently available.
    virtual void GetSymbolics(StringList_t& symbolics) = 0;
    // Every entry node, in the order of the description.
    virtual void GetEntries(NodeList_t& entries) = 0;
    virtual void SetIntValue(int64_t value, bool verify = true) = 0;
    virtual int64_t GetIntValue(bool verify = false, bool ignoreCache = false) = 0;
    virtual IEnumEntry* GetEntryByName(const gcstring& symbolic) = 0;
    virtual IEnumEntry* GetEntry(int64_t intValue) = 0;
    virtual IEnumEntry* GetCurrentEntry(bool verify = false, bool ignoreCache = false) = 0;

    IEnumeration& operator=(const gcstring& symbolic) {
        FromString(symbolic);
        return *this;
    }
    IEnumEntry* operator*() { return GetCurrentEntry(); }
};

}  // namespace GenApi
