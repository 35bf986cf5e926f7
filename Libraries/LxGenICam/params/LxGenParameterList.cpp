#include "LxGenParameterList.h"

#include <list>

namespace LxGenICamLib {

// The items and the cursor; the cursor is the item last handed out, or end() when reset.
class GenParameterList {
public:
    std::list<LxGenParameter*> items;
    std::list<LxGenParameter*>::iterator cursor = items.end();
};

}  // namespace LxGenICamLib

LxGenParameterList::LxGenParameterList() : m_internal(new LxGenICamLib::GenParameterList) {}

LxGenParameterList::~LxGenParameterList() {
    delete m_internal;
}

void LxGenParameterList::Add(LxGenParameter* parameter) {
    m_internal->items.push_back(parameter);
    m_internal->cursor = m_internal->items.end();
}

void LxGenParameterList::Clear() {
    m_internal->items.clear();
    m_internal->cursor = m_internal->items.end();
}

uint32_t LxGenParameterList::GetSize() const {
    return static_cast<uint32_t>(m_internal->items.size());
}

LxGenParameter* LxGenParameterList::GetItem(uint32_t index) const {
    if (index >= m_internal->items.size())
        return nullptr;
    auto item = m_internal->items.begin();
    for (uint32_t i = 0; i < index; ++i)
        ++item;
    return *item;
}

LxGenParameter* LxGenParameterList::GetFirst() {
    if (m_internal->items.empty())
        return nullptr;
    m_internal->cursor = m_internal->items.begin();
    return *m_internal->cursor;
}

LxGenParameter* LxGenParameterList::GetNext() {
    auto& cursor = m_internal->cursor;
    if (m_internal->items.empty() || cursor == m_internal->items.end())
        return nullptr;
    ++cursor;
    return cursor == m_internal->items.end() ? nullptr : *cursor;
}
