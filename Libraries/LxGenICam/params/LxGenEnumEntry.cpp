#include "LxGenEnumEntry.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenEnumEntryInternal;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenEnumEntry";

// The entry's node; an engine hands out entries that are nodes, so this does not fail there.
GenApi::INode* NodeOf(GenEnumEntryInternal& record) {
    if (GenApi::INode* node = dynamic_cast<GenApi::INode*>(record.entry))
        return node;
    return record.entry->GetNode();
}
}  // namespace

LxGenEnumEntry::LxGenEnumEntry(GenEnumEntryInternal* internal) : m_internal(internal) {}

LxGenEnumEntry::~LxGenEnumEntry() {
    delete m_internal;
}

LxResult LxGenEnumEntry::GetName(LxString& name) const {
    name = m_internal->symbolic;
    return LxResult();
}

LxResult LxGenEnumEntry::GetValue(int64_t& value) const {
    GenEnumEntryInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::GetValue",
                       "GenApi exception on %s GetValue: %s", [&] { value = r.entry->GetValue(); });
}

LxResult LxGenEnumEntry::GetDescription(LxString& description) const {
    GenEnumEntryInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::GetDescription",
                       "GenApi exception on %s GetDescription: %s",
                       [&] { description = LxString(NodeOf(r)->GetDescription()); });
}

LxResult LxGenEnumEntry::GetDisplayName(LxString& displayName) const {
    GenEnumEntryInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::GetDisplayName",
                       "GenApi exception on %s GetDisplayName: %s",
                       [&] { displayName = LxString(NodeOf(r)->GetDisplayName()); });
}

LxResult LxGenEnumEntry::GetToolTip(LxString& toolTip) const {
    GenEnumEntryInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::GetToolTip",
                       "GenApi exception on %s GetToolTip: %s",
                       [&] { toolTip = LxString(NodeOf(r)->GetToolTip()); });
}

LxResult LxGenEnumEntry::GetNameSpace(LxGenNameSpace& nameSpace) const {
    GenEnumEntryInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::GetNameSpace",
                       "GenApi exception on %s GetNameSpace: %s",
                       [&] { LxGenICamLib::MapNameSpace(NodeOf(r)->GetNameSpace(), nameSpace); });
}

LxResult LxGenEnumEntry::GetVisibility(LxGenVisibility& visibility) const {
    GenEnumEntryInternal& r = *m_internal;
    visibility = LxGenVisibilityUndefined;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::GetVisibility",
                       "GenApi exception on %s GetVisibility: %s",
                       [&] { visibility = LxGenICamLib::MapVisibility(NodeOf(r)->GetVisibility()); });
}

LxResult LxGenEnumEntry::IsVisible(LxGenVisibility level, bool& visible) const {
    GenEnumEntryInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::IsVisible",
                       "GenApi exception on %s IsVisible: %s",
                       [&] { visible = LxGenICamLib::IsVisibleAt(NodeOf(r)->GetVisibility(), level); });
}

bool LxGenEnumEntry::IsVisible(LxGenVisibility level) const {
    bool visible = false;
    return IsVisible(level, visible).IsOK() && visible;
}

LxResult LxGenEnumEntry::IsAvailable(bool& available) const {
    GenEnumEntryInternal& r = *m_internal;
    GenApi::IBase* base = r.entry;
    if (!base) {
        available = false;
        return LxResult();
    }
    return GenApiFrame(&r.lastError, r.symbolic, kFile, __LINE__, "LxGenEnumEntry::IsAvailable",
                       "GenApi exception on %s IsAvailable: %s",
                       [&] { available = GenApi::IsAvailable(base->GetAccessMode()); });
}

bool LxGenEnumEntry::IsAvailable() const {
    bool available = false;
    return IsAvailable(available).IsOK() && available;
}
