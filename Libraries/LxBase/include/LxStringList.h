#pragma once

#include <cstdint>
#include <vector>

#include "LxExport.h"
#include "LxString.h"

// An ordered list of texts handed out by the public operations.
class LX_EXPORT LxStringList {
public:
    LxStringList() = default;
    virtual ~LxStringList() = default;

    void Add(const LxString& text) { m_items.push_back(text); }
    void Clear() { m_items.clear(); }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_items.size()); }
    // The text at index, or an empty text when the index is not below the size.
    LxString Get(uint32_t index) const { return index < m_items.size() ? m_items[index] : LxString(); }
    LxString operator[](uint32_t index) const { return Get(index); }

    std::vector<LxString>::const_iterator begin() const { return m_items.begin(); }
    std::vector<LxString>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<LxString> m_items;
};
