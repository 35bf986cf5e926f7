#pragma once

#include <cstdint>

#include "LxExport.h"

class LxGenParameter;

namespace LxGenICamLib {
class GenParameterList;
}

// A list of parameters that belong to a parameter array (not owned), with one cursor for
// walking it with GetFirst and GetNext. Access by position costs time in proportion to the index.
class LX_EXPORT LxGenParameterList {
public:
    LxGenParameterList();
    virtual ~LxGenParameterList();
    LxGenParameterList(const LxGenParameterList&) = delete;
    LxGenParameterList& operator=(const LxGenParameterList&) = delete;

    // Appends the pointer (null and duplicates included) and moves the cursor to the end.
    void Add(LxGenParameter* parameter);
    // Removes every item and moves the cursor to the end.
    void Clear();
    uint32_t GetSize() const;
    // The item at index, or null when the index is not below the size.
    LxGenParameter* GetItem(uint32_t index) const;
    LxGenParameter* operator[](uint32_t index) const { return GetItem(index); }
    // The first item (cursor moves there), or null when the list is empty.
    LxGenParameter* GetFirst();
    // The item after the cursor (cursor moves there), or null at the end.
    LxGenParameter* GetNext();

private:
    LxGenICamLib::GenParameterList* m_internal;
};
