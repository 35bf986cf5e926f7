#include "LxGenCategory.h"

#include "GenParameterInternal.h"

using LxGenICamLib::GenApiFrame;
using LxGenICamLib::GenParameterInternal;

namespace {
const char* const kFile = "Libraries/LxGenICam/LxGenCategory";
}

LxGenCategory::LxGenCategory(GenParameterInternal* internal) : m_internal(internal) {}

LxGenCategory::~LxGenCategory() {
    delete m_internal;
}

LxResult LxGenCategory::GetName(LxString& name) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::GetName",
                       "GenApi exception on %s GetName: %s", [&] { name = LxString(r.node->GetName()); });
}

LxString LxGenCategory::GetName() const {
    LxString name;
    if (!GetName(name).IsOK())
        return LxString();
    return name;
}

LxResult LxGenCategory::GetDescription(LxString& description) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::GetDescription",
                       "GenApi exception on %s GetDescription: %s",
                       [&] { description = LxString(r.node->GetDescription()); });
}

LxResult LxGenCategory::GetDisplayName(LxString& displayName) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::GetDisplayName",
                       "GenApi exception on %s GetDisplayName: %s",
                       [&] { displayName = LxString(r.node->GetDisplayName()); });
}

LxResult LxGenCategory::GetToolTip(LxString& toolTip) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::GetToolTip",
                       "GenApi exception on %s GetToolTip: %s",
                       [&] { toolTip = LxString(r.node->GetToolTip()); });
}

LxResult LxGenCategory::GetNameSpace(LxGenNameSpace& nameSpace) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::GetNameSpace",
                       "GenApi exception on %s GetNameSpace: %s",
                       [&] { LxGenICamLib::MapNameSpace(r.node->GetNameSpace(), nameSpace); });
}

LxResult LxGenCategory::GetVisibility(LxGenVisibility& visibility) const {
    GenParameterInternal& r = *m_internal;
    visibility = LxGenVisibilityUndefined;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::GetVisibility",
                       "GenApi exception on %s GetVisibility: %s",
                       [&] { visibility = LxGenICamLib::MapVisibility(r.node->GetVisibility()); });
}

LxResult LxGenCategory::IsVisible(LxGenVisibility level, bool& visible) const {
    GenParameterInternal& r = *m_internal;
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::IsVisible",
                       "GenApi exception on %s IsVisible: %s",
                       [&] { visible = LxGenICamLib::IsVisibleAt(r.node->GetVisibility(), level); });
}

bool LxGenCategory::IsVisible(LxGenVisibility level) const {
    bool visible = false;
    return IsVisible(level, visible).IsOK() && visible;
}

LxResult LxGenCategory::IsImplemented(bool& implemented) const {
    GenParameterInternal& r = *m_internal;
    if (!r.node) {
        implemented = false;
        return LxResult();
    }
    return GenApiFrame(&r.lastError, r.name, kFile, __LINE__, "LxGenCategory::IsImplemented",
                       "GenApi exception on %s IsImplemented: %s",
                       [&] { implemented = GenApi::IsImplemented(r.node->GetAccessMode()); });
}

bool LxGenCategory::IsImplemented() const {
    bool implemented = false;
    return IsImplemented(implemented).IsOK() && implemented;
}

GenApi::INode* LxGenCategory::GetNode() {
    return m_internal->node;
}
