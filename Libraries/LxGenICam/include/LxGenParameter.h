#pragma once

#include "LxExport.h"
#include "LxGenEventSink.h"
#include "LxGenParameterList.h"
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

// Base of every typed parameter of a parameter array: answers for the wrapped node and tells
// registered event sinks when it changes. Operations returning LxResult give OK or
// GENAPI_EXCEPTION with the node map's description, which is also kept as the last error and
// logged. Outputs are written only on success unless stated otherwise.
class LX_EXPORT LxGenParameter {
public:
    virtual ~LxGenParameter();
    LxGenParameter(const LxGenParameter&) = delete;
    LxGenParameter& operator=(const LxGenParameter&) = delete;

    LxResult GetName(LxString& name) const;
    // The node's name, or "" when asking fails.
    LxString GetName() const;
    LxResult GetDescription(LxString& description) const;
    LxResult GetDisplayName(LxString& displayName) const;
    LxResult GetToolTip(LxString& toolTip) const;
    // The path of the category under which the array found the parameter ("" outside the tree).
    LxResult GetCategory(LxString& path) const;
    // Leaves nameSpace unchanged when the node answers neither Standard nor Custom.
    LxResult GetNameSpace(LxGenNameSpace& nameSpace) const;
    // Sets visibility to LxGenVisibilityUndefined first.
    LxResult GetVisibility(LxGenVisibility& visibility) const;
    // Visible when the node's visibility is at most level; a level outside 0..3 counts as Beginner.
    LxResult IsVisible(LxGenVisibility level, bool& visible) const;
    bool IsVisible(LxGenVisibility level) const;
    LxResult GetType(LxGenType& type) const;

    LxResult IsAvailable(bool& available) const;
    bool IsAvailable() const;
    LxResult IsImplemented(bool& implemented) const;
    bool IsImplemented() const;
    LxResult IsReadable(bool& readable) const;
    bool IsReadable() const;
    LxResult IsWritable(bool& writable) const;
    bool IsWritable() const;
    LxResult IsStreamable(bool& streamable) const;
    bool IsStreamable() const;
    // A parameter is persistent exactly when it is streamable.
    LxResult IsPersistent(bool& persistent) const;
    bool IsPersistent() const;
    LxResult IsValueCached(bool& cached) const;
    bool IsValueCached() const;
    LxResult IsSelector(bool& selector) const;
    // The parameters of the same array that this one selects / that select this one.
    LxResult GetSelectedParameters(LxGenParameterList& parameters) const;
    LxResult GetSelectingParameters(LxGenParameterList& parameters) const;

    LxResult ToString(LxString& value) const;
    // The value as text; when reading fails, the description of the failure.
    LxString ToString() const;
    LxResult FromString(const LxString& value);

    // Sinks are told in registration order; a sink registered twice is an error.
    LxResult RegisterEventSink(LxGenEventSink* sink);
    LxResult UnregisterEventSink(LxGenEventSink* sink);
    // While disabled, changes are not reported (nor replayed later).
    void SetUpdatesEnabled(bool enabled);
    bool GetUpdatesEnabled();

    GenApi::INode* GetNode();

protected:
    friend struct LxGenICamLib::GenParameterAccess;
    // Takes ownership of the record.
    explicit LxGenParameter(LxGenICamLib::GenParameterInternal* internal);

    LxGenICamLib::GenParameterInternal* m_internal;
};
