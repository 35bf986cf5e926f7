#pragma once

#include "LxExport.h"
#include "LxGenTypes.h"
#include "LxResult.h"
#include "LxString.h"

namespace GenApi {
struct INode;
}

namespace LxGenICamLib {
struct GenParameterInternal;
struct GenParameterAccess;
}  // namespace LxGenICamLib

// A category of a parameter array: a named group of features, with no value of its own.
class LX_EXPORT LxGenCategory {
public:
    virtual ~LxGenCategory();
    LxGenCategory(const LxGenCategory&) = delete;
    LxGenCategory& operator=(const LxGenCategory&) = delete;

    LxResult GetName(LxString& name) const;
    LxString GetName() const;
    LxResult GetDescription(LxString& description) const;
    LxResult GetDisplayName(LxString& displayName) const;
    LxResult GetToolTip(LxString& toolTip) const;
    LxResult GetNameSpace(LxGenNameSpace& nameSpace) const;
    LxResult GetVisibility(LxGenVisibility& visibility) const;
    LxResult IsVisible(LxGenVisibility level, bool& visible) const;
    bool IsVisible(LxGenVisibility level) const;
    LxResult IsImplemented(bool& implemented) const;
    bool IsImplemented() const;

    GenApi::INode* GetNode();

protected:
    friend struct LxGenICamLib::GenParameterAccess;
    // Takes ownership of the record.
    explicit LxGenCategory(LxGenICamLib::GenParameterInternal* internal);

    LxGenICamLib::GenParameterInternal* m_internal;
};
